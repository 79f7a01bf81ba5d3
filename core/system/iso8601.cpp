/*
 * Converts between ISO 8601 text and QDateTime. One pattern splits the text into captures, range
 * checks reject what the pattern alone lets through, and an offset is then subtracted to reach
 * UTC. Parsing reports failure as an empty optional, which parseIso8601OrThrow() turns into a
 * FormatError.
 */
#include "core/system/iso8601.h"

#include "core/system/errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace orvik {

std::optional<QDateTime> parseIso8601(const QString& text) {
    // The whole text ("$" alone would accept a final newline); ASCII digits only (\d also
    // takes other scripts' digits, which then read as nothing).
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(([+-]?[0-9]{4,6})-?([0-9][0-9])-?([0-9][0-9]))"
        R"((?:[ T]([0-9][0-9])(?::?([0-9][0-9])(?::?([0-9][0-9])(?:[.,]([0-9]+))?)?)?)"
        R"(( ?[zZ]| ?([-+])([0-9][0-9])(?::?([0-9][0-9]))?)?)?)")));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const QDate date(year, month, day);
    // The pattern takes any two digits, so this is what rejects month 13 or 30 February.
    if (!date.isValid())
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int ms = 0;
    // Padding and cutting to three digits makes ".5" 500 ms and ".123987" 123 ms: extra digits are
    // dropped, not rounded.
    if (!m.captured(7).isEmpty())
        ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    // 24:00 and a leap second (:60) are rejected too.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, ms);
    if (m.captured(8).isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSec = 0;
    // Capture 9 is the sign; for "Z" it is empty and the offset stays 0.
    if (!m.captured(9).isEmpty()) {
        const int oh = m.captured(10).toInt();
        const int om = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (oh > 23 || om > 59)
            return std::nullopt;
        offsetSec = (oh * 3600 + om * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    QDateTime utc(date, time, Qt::UTC);
    // Local time is UTC plus the offset, so it is subtracted: 12:00+03:00 has offsetSec 10800 and
    // gives 09:00 UTC.
    return utc.addSecs(-offsetSec);
}

QDateTime parseIso8601OrThrow(const QString& text, const QString& what) {
    auto t = parseIso8601(text);
    if (!t)
        throw FormatError(what);
    return *t;
}

QString toIso8601UtcMs(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace orvik
