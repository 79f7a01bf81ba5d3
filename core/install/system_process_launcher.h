#pragma once

#include "core/system/errors.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace orvik {

// The platform's process error: a program that could not be started at all.
class ProcessStartError : public HubError {
public:
    using HubError::HubError;
};

struct StartOptions {
    bool elevated = false;
    QString workingDirectory; // empty: none (not used when elevated)
};

// Starts installers, uninstallers and programs. Stateless; tests replace it.
class SystemProcessLauncher {
public:
    virtual ~SystemProcessLauncher();

    // Runs without elevation and waits without blocking the UI thread. The exit code
    // (unsigned 32-bit on Windows, where a crash is an exit code such as 0xC0000005 too).
    // A program that cannot be started raises ProcessStartError; one ended by a signal
    // (outside Windows) raises InstallFailed::crashed with that signal.
    virtual QCoro::Task<qint64> run(QString path, QStringList args);
    // Runs through the shell's "runas" verb and waits on a worker thread. The exit code, or
    // a negative code when it could not be started (-1223: the prompt was declined).
    virtual QCoro::Task<qint64> runElevated(QString path, QStringList args);
    // Starts and does not wait: detached, or elevated through "runas". Elevated results
    // go through checkProcessResult.
    virtual QCoro::Task<> start(QString path, QStringList args, StartOptions options = {});

protected:
    // The "runas" shell call, waiting for the exit code or not. Outside Windows it raises
    // UnsupportedError.
    static qint64 _shellRunas(const QString& path, const QStringList& args, bool wait);
    // What a crash exit gives: Windows's 32-bit exit code; elsewhere it raises the
    // "crashed" failure with the signal (Qt's exit code of a crashed process).
    static qint64 _crashResult(int exitCode);
};

// 0 passes; -1223 raises InstallCancelled; anything else InstallFailed(result).
void checkProcessResult(qint64 result);

} // namespace orvik
