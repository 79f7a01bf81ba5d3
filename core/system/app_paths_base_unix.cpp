#include "core/system/app_paths.h"

#include <QDir>

namespace orvik {

// LOCALAPPDATA when set (tests use it), else the XDG data home. Never the shared temp
// folder: data there is lost at reboot and visible to other users.
QString AppPaths::_baseDir() {
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return local;
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace orvik
