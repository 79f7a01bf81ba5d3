/*
 * In this build the launcher's elevated path ends in UnsupportedError, and a crash exit becomes an
 * InstallFailed that carries the signal number, never a return value.
 */
#include "core/install/system_process_launcher.h"

#include "core/install/platform_installer.h"

namespace orvik {

qint64 SystemProcessLauncher::_shellRunas(const QString&, const QStringList&, bool) {
    throw UnsupportedError(QStringLiteral("Запуск с правами администратора недоступен"));
}

qint64 SystemProcessLauncher::_crashResult(int signal) { throw InstallFailed::crashed(signal); }

} // namespace orvik
