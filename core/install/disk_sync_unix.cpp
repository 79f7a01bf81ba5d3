/*
 * Blocks until a file's written data is on disk; false fails the download.
 */
#include "core/install/download_verified.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace orvik {

bool syncFileToDisk(const QString& path) {
    // Read-only suffices: fsync also covers writes made through other descriptors.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace orvik
