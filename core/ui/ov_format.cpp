/*
 * Turns timestamps into short Russian or English texts. ago() picks the wording by age and hands
 * over to time() or _date() when a clock time or a date reads better. Current time and zone come
 * from two replaceable functions, so both must hold a callable.
 */
#include "core/ui/ov_format.h"

#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"

namespace orvik {

std::function<QDateTime()> OvFormat::clock = [] { return QDateTime::currentDateTime(); };
std::function<QTimeZone()> OvFormat::zone = [] { return QTimeZone::systemTimeZone(); };

// Pads to two digits, so 7 becomes "07"; longer numbers stay whole.
QString OvFormat::_two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

QString OvFormat::time(const QDateTime& t) {
    const QTime local = t.toTimeZone(zone()).time();
    return _two(local.hour()) + QLatin1Char(':') + _two(local.minute());
}

QString OvFormat::_date(const QDateTime& t, const QDateTime& now) {
    static const char* const en[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const ru[] = {"янв", "фев", "мар", "апр", "мая", "июн",
                                     "июл", "авг", "сен", "окт", "ноя", "дек"};
    const QTimeZone z = zone();
    const QDate d = t.toTimeZone(z).date();
    const int month = d.month() - 1;
    // Follows the setting itself, not tr().
    QString text = AppSettings::instance().locale() == QLatin1String("en")
                       ? QLatin1String(en[month]) + QLatin1Char(' ') + QString::number(d.day())
                       : QString::number(d.day()) + QLatin1Char(' ') + QString::fromUtf8(ru[month]);
    // Both years are taken in the local zone, as they can differ from the UTC years around New
    // Year.
    if (d.year() != now.toTimeZone(z).date().year())
        text += QLatin1Char(' ') + QString::number(d.year());
    return text;
}

QString OvFormat::ago(const QDateTime& t) {
    const QDateTime now = clock();
    // 119 seconds give 1 minute. A time in the future gives zero or less and so reads as "now".
    const qint64 minutes = t.secsTo(now) / 60; // truncated toward zero
    if (minutes < 1)
        return tr("сейчас", "now");
    if (minutes < 60)
        return QString::number(minutes) + tr(" мин назад", " min ago");
    // Calendar days between the two local dates: a day with a daylight-saving shift is
    // 23 or 25 hours long and still counts as one day.
    const QTimeZone z = zone();
    // At 01:10 a time of 23:50 is 80 minutes old but one date back, so it reads "yesterday".
    const qint64 days = t.toTimeZone(z).date().daysTo(now.toTimeZone(z).date());
    if (days <= 0)
        return time(t);
    if (days == 1)
        return tr("вчера", "yesterday");
    if (days < 60)
        return QString::number(days) + tr(" дн. назад", " days ago");
    return _date(t, now);
}

} // namespace orvik
