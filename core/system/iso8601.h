#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvik {

// The hub's one ISO 8601 reader. A text with a zone designator or offset gives a UTC
// instant; one without gives local time; a date alone is midnight local time.
// Accepts "T" or a space between date and time, basic or extended form, fractions of a
// second (kept to milliseconds). Out-of-range fields do not parse.
std::optional<QDateTime> parseIso8601(const QString& text);

// Same, throwing FormatError with `what` when the text does not parse.
QDateTime parseIso8601OrThrow(const QString& text, const QString& what);

// UTC, extended form with milliseconds and a trailing Z: 2026-12-21T09:00:00.000Z
QString toIso8601UtcMs(const QDateTime& t);

} // namespace orvik
