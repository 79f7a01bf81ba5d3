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

// Largest local files the hub reads back. Every file it writes itself is far smaller; a
// larger one is not read at all and counts as damaged.
inline constexpr qint64 kMaxSmallFileBytes = 64 * 1024;       // settings, preferences, session, autostart entry
inline constexpr qint64 kMaxDefaultFileBytes = 1024 * 1024;

// The whole file, or nothing when it is missing, unreadable or longer than `maxBytes`
// (only maxBytes + 1 bytes are ever read).
std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes = kMaxDefaultFileBytes);

} // namespace orvik
