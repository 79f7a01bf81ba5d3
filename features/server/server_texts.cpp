/*
 * Turns server data into the short Russian or English texts of the Server screen. serverFigures is
 * the entry that combines the others: it builds the address, balance, uptime and load figures from
 * one ServerInfo and the moment passed in. The helpers keep no state and read no clock, so apart
 * from the current language a text depends on the arguments alone. Durations are cut down to whole
 * units, while percentages are rounded.
 */
#include "features/server/server_texts.h"

#include "core/l10n/l10n.h"

#include <cmath>
#include <cstdlib>

namespace orvik {

namespace {

qint64 wholeUnits(qint64 seconds, qint64 unit) { return seconds / unit; }

// Halves away from zero.
QString percent(double value) { return QString::number(static_cast<qint64>(std::llround(value))); }

QString pct(double value) { return percent(value) + tr(" %", "%"); }

} // namespace

QString ruPlural(qint64 n, const QString& one, const QString& few, const QString& many) {
    // The % operator keeps the sign of n, so a negative remainder is flipped: -121 gives 21.
    const qint64 a = n < 0 ? -(n % 100) : n % 100; // only the last two digits matter
    const qint64 d10 = a % 10;
    // The last digit decides, except for 11 to 14: 21 takes `one`, but 111 leaves 11 here and
    // falls through to `many`.
    if (d10 == 1 && a != 11)
        return one;
    if (d10 >= 2 && d10 <= 4 && (a < 12 || a > 14))
        return few;
    return many;
}

QString serverUptimeText(std::chrono::seconds uptime) {
    // A negative uptime counts as zero. The totals below are not reduced by each other, hence the
    // % 24 and % 60: 90061 s is 1 day and 25 hours in all, shown as "1d 1h".
    const qint64 s = std::max<qint64>(0, uptime.count());
    const qint64 days = wholeUnits(s, 86400), hours = wholeUnits(s, 3600), minutes = wholeUnits(s, 60);
    if (days >= 1)
        return isEn() ? QStringLiteral("%1d %2h").arg(days).arg(hours % 24)
                      : QStringLiteral("%1 д %2 ч").arg(days).arg(hours % 24);
    if (hours >= 1)
        return isEn() ? QStringLiteral("%1h %2 min").arg(hours).arg(minutes % 60)
                      : QStringLiteral("%1 ч %2 мин").arg(hours).arg(minutes % 60);
    return isEn() ? QStringLiteral("%1 min").arg(minutes) : QStringLiteral("%1 мин").arg(minutes);
}

QString serverAgoText(const std::optional<QDateTime>& changedAt, const QDateTime& now) {
    if (!changedAt || !changedAt->isValid())
        return tr("смена не зафиксирована", "no change recorded");
    const qint64 s = std::max<qint64>(0, changedAt->secsTo(now));
    const qint64 days = wholeUnits(s, 86400);
    // Whole days are cut, not rounded: 47 hours after the change still reads as 1 day.
    if (days < 1) {
        const qint64 hours = wholeUnits(s, 3600);
        if (hours < 1)
            return tr("сменён недавно", "changed recently");
        return isEn() ? QStringLiteral("changed %1 h ago").arg(hours) : QStringLiteral("сменён %1 ч назад").arg(hours);
    }
    if (isEn())
        return QStringLiteral("changed %1 %2 ago").arg(days).arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
    return QStringLiteral("сменён %1 %2 назад").arg(days).arg(ruPlural(days, "день", "дня", "дней"));
}

QString _rub(double amount) {
    QString digits;
    // The bound keeps the cast within qint64 and the whole number exact in a double. An infinite
    // or NaN amount fails the first test and is formatted below instead.
    if (std::isfinite(amount) && amount == std::trunc(amount) && std::abs(amount) < 9.0e15) {
        digits = QString::number(static_cast<qint64>(amount));
    } else {
        digits = QString::number(amount, 'f', 2);
        if (!isEn())
            digits.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    return digits + QStringLiteral(" ₽");
}

QList<ServerFigure> serverFigures(const ServerInfo& info, const QDateTime& now) {
    QList<ServerFigure> out;
    out.append({tr("Адрес", "Address"), info.ip, serverAgoText(info.ipChangedAt, now)});

    ServerFigure balance{tr("Баланс play2go", "play2go balance"), {}, {}};
    if (!info.balanceRub) {
        balance.value = tr("нет данных", "no data");
        balance.sub = tr("кабинет не ответил", "the account did not answer");
    } else {
        balance.value = _rub(*info.balanceRub);
        if (info.ipChangePriceRub <= 0) {
            // No count of changes without a price; say so rather than divide by it.
            balance.sub = tr("цена смены IP неизвестна", "the IP change price is unknown");
        } else {
            // Only changes that can be paid in full count: a balance of 1000 at a price of 300
            // gives 3.33, so 3.
            const qint64 n = static_cast<qint64>(std::floor(*info.balanceRub / static_cast<double>(info.ipChangePriceRub)));
            balance.sub = isEn() ? QStringLiteral("enough for %1 IP %2").arg(n).arg(n == 1 ? "change" : "changes")
                                 : QStringLiteral("хватит на %1 %2 IP").arg(n).arg(ruPlural(n, "смену", "смены", "смен"));
        }
    }
    out.append(balance);

    qsizetype running = 0;
    for (const UnitState& u : info.units)
        if (u.state == UnitRun::running)
            ++running;
    const qsizetype total = info.units.size();
    out.append({tr("Без перезагрузки", "Uptime"), serverUptimeText(info.uptime),
                isEn() ? QStringLiteral("%1 of %2 services running").arg(running).arg(total)
                       : QStringLiteral("работают %1 из %2 служб").arg(running).arg(total)});

    out.append({tr("Нагрузка", "Load"), tr("ЦП ", "CPU ") + pct(info.cpuPct),
                tr("память ", "memory ") + pct(info.memPct) + tr(", диск ", ", disk ") + pct(info.diskPct)});
    return out;
}

} // namespace orvik
