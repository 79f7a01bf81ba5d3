#pragma once

#include "core/install/system_process_launcher.h"
#include "core/install/wine_prefix.h"

#include <memory>

namespace orvik {

// Runs the Windows installers, uninstallers and programs through Wine, in the hub's
// prefix, with the same arguments as on Windows. Wine has no elevation: an elevated run is
// a plain run (the program already counts as an administrator there).
class WineProcessLauncher : public SystemProcessLauncher {
public:
    explicit WineProcessLauncher(std::shared_ptr<WinePrefix> prefix) : _prefix(std::move(prefix)) {}

    // Waits without blocking; the exit code as Wine passes it on (its low 8 bits: a Unix
    // exit status); wine ended by a signal raises InstallFailed::crashed.
    QCoro::Task<qint64> run(QString path, QStringList args) override;
    QCoro::Task<qint64> runElevated(QString path, QStringList args) override;
    // Detached; the working directory is a Windows folder of the prefix.
    QCoro::Task<> start(QString path, QStringList args, StartOptions options = {}) override;

    // The command for one start (tests read it).
    WineCommand command(const QString& path, const QStringList& args, const QString& windowsWorkingDirectory = {}) const;

private:
    std::shared_ptr<WinePrefix> _prefix;
};

} // namespace orvik
