#include "core/install/system_process_launcher.h"

#include "core/install/platform_installer.h"
#include "core/l10n/l10n.h"
#include "core/system/one_shot_wake.h"
#include "platform/win32/launch_rules.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace orvik {

namespace {


QString cannotStart(const QString& path) {
    return orvik::tr(QStringLiteral("Не удалось запустить %1").arg(path), QStringLiteral("Could not start %1").arg(path));
}

// The runas call on a worker thread; an exception comes back with the result and is
// raised again on the caller's thread.
QCoro::Task<qint64> runasOnWorker(QString path, QStringList args, bool wait,
                                  qint64 (*call)(const QString&, const QStringList&, bool)) {
    const auto [result, error] = co_await QtConcurrent::run([path, args, wait, call] {
        try {
            return std::make_pair(call(path, args, wait), std::exception_ptr());
        } catch (...) {
            return std::make_pair(qint64(-1), std::current_exception());
        }
    });
    if (error) std::rethrow_exception(error);
    co_return result;
}

// Resumes once the process has left the Starting state: started, or failed to start.
class StartSettled {
public:
    explicit StartSettled(QProcess* process) : _process(process) {}
    bool await_ready() const noexcept { return !_process || _process->state() != QProcess::Starting; }
    void await_suspend(std::coroutine_handle<> h) {
        OneShotWake(h)
            .on(_process.data(), &QProcess::started)
            .on(_process.data(), &QProcess::errorOccurred)
            .on(_process.data(), &QObject::destroyed);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QProcess> _process;
};

} // namespace

void checkProcessResult(qint64 result) {
    switch (win32::classifyProcessResult(result)) {
    case win32::ProcessOutcome::success: return;
    case win32::ProcessOutcome::declined: throw InstallCancelled();
    case win32::ProcessOutcome::notStarted:
    case win32::ProcessOutcome::failed: throw InstallFailed(result);
    }
}

SystemProcessLauncher::~SystemProcessLauncher() = default;

QCoro::Task<qint64> SystemProcessLauncher::run(QString path, QStringList args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(path, args, QIODevice::ReadOnly);
    // A failed start ends in NotRunning with FailedToStart, without a "started" signal.
    while (process.state() == QProcess::Starting) co_await StartSettled(&process);
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        throw ProcessStartError(cannotStart(path));
    if (process.state() != QProcess::NotRunning) co_await qCoro(process).waitForFinished(-1);
    if (process.exitStatus() == QProcess::CrashExit) co_return _crashResult(process.exitCode());
    co_return static_cast<qint64>(static_cast<quint32>(process.exitCode()));
}

QCoro::Task<qint64> SystemProcessLauncher::runElevated(QString path, QStringList args) {
    // The shell call and the wait block, so both run on a worker; only the code comes back.
    co_return co_await runasOnWorker(path, args, true, &SystemProcessLauncher::_shellRunas);
}

QCoro::Task<> SystemProcessLauncher::start(QString path, QStringList args, StartOptions options) {
    if (options.elevated) {
        // Not waiting for the program, but the prompt itself can take the user a while.
        const qint64 result = co_await runasOnWorker(path, args, false, &SystemProcessLauncher::_shellRunas);
        checkProcessResult(result);
        co_return;
    }
    if (!QProcess::startDetached(path, args, options.workingDirectory)) throw ProcessStartError(cannotStart(path));
}

} // namespace orvik
