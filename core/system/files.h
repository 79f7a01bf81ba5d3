#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace orvik {

// Replaces `path` whole: writes a temporary file in the same directory, flushes it and
// renames it over the old one, so a crash never leaves a half-written file.
// Returns false on any error (the old file is then untouched).
bool writeFileAtomic(const QString& path, const QByteArray& bytes,
                     std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The whole file, or nothing when it is missing or unreadable.
std::optional<QByteArray> readWholeFile(const QString& path);

} // namespace orvik
