#include "features/background/single_instance.h"

#include <QDir>
#include <QFileInfo>

namespace orvik {

// A socket file in the user's own runtime directory; the data directory when there is none.
QString SingleInstance::_serverName(const QString& dataDir) {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || !QFileInfo(dir).isWritable())
        dir = dataDir;
    return QDir(dir).filePath(idOf(dataDir) + QStringLiteral(".sock"));
}

} // namespace orvik
