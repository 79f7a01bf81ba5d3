/*
 * Reads and writes small files whole, reporting failure through the return value rather than by
 * exception.
 */
#include "core/system/files.h"

#include <QFile>
#include <QSaveFile>

namespace orvik {

bool writeFileAtomic(const QString& path, const QByteArray& bytes,
                     std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before the content goes in, so the bytes are not written under
    // other permissions first.
    if (permissions && !file.setPermissions(*permissions)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maxBytes)
        return std::nullopt;
    // The size may grow after the check (or a device may report none): never read more.
    QByteArray bytes = file.read(maxBytes + 1);
    // A read error may still leave partial bytes, and the one extra byte requested reveals a file
    // over the limit.
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

} // namespace orvik
