#pragma once

#include "core/admin/admin_models.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace orvik {

// The uptime as "1 д 1 ч" / "1d 1h", "2 ч 5 мин" / "2h 5 min" or "7 мин" / "7 min".
QString serverUptimeText(std::chrono::seconds uptime);
// When the address last changed, relative to now; a change time later than now counts as
// a recent change.
QString serverAgoText(const std::optional<QDateTime>& changedAt, const QDateTime& now);
// A rouble amount: whole numbers without decimals, else two decimals with the language's
// separator; then " ₽".
QString _rub(double amount);
// The Russian noun form for a count: `one` for 1, 21, 101…, `few` for 2–4, 22–24…,
// `many` for the rest (11–14 included); negative counts by their absolute value.
QString ruPlural(qint64 n, const QString& one, const QString& few, const QString& many);

// One of the four figures at the head of the Server screen.
struct ServerFigure {
    QString label;
    QString value;
    QString sub;
};

// Address, balance, uptime and load, in this order, as the screen shows them at `now`.
QList<ServerFigure> serverFigures(const ServerInfo& info, const QDateTime& now);

} // namespace orvik
