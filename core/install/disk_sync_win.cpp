/*
 * Flushes a file to disk through the Win32 layer, which gets the path with native separators.
 */
#include "core/install/download_verified.h"

#include "platform/win32/file_hold.h"

#include <QDir>

namespace orvik {

bool syncFileToDisk(const QString& path) { return win32::flushFileToDisk(QDir::toNativeSeparators(path).toStdWString()); }

} // namespace orvik
