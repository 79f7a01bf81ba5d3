#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace orvik {

// Short bilingual texts for timestamps.
class OvFormat {
public:
    // "now", "5 min ago", "13:04", "yesterday", "3 days ago" or a date.
    static QString ago(const QDateTime& t);
    // Local 24-hour time, "09:07".
    static QString time(const QDateTime& t);
    // "Mar 5" / "5 мар", with the year when it is not now's year.
    static QString _date(const QDateTime& t, const QDateTime& now);
    static QString _two(int n);

    // Injectable for tests: the clock and the local time zone.
    static std::function<QDateTime()> clock;
    static std::function<QTimeZone()> zone;
};

} // namespace orvik
