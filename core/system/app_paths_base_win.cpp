#include "core/system/app_paths.h"

#include <QDir>

namespace orvik {

// %LOCALAPPDATA%, else the system temporary directory.
QString AppPaths::_baseDir() {
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return local;
    return QDir::tempPath();
}

} // namespace orvik
