/*
 * Turns status data into the strings and lists on screen: the day strip, reply times, the service
 * order, the status and stale-data lines, the network section and past incidents. Nothing is kept
 * between calls, so a caller has to ask again once the data, the time or the language changes. The
 * strip goes in two steps: stripDaysOf builds the list of days, and the label and per-day texts
 * are made from it. The current date and time come in as arguments and are not read here.
 */
#include "features/status/status_page_texts.h"

#include "core/l10n/l10n.h"

#include <QHash>

#include <algorithm>
#include <chrono>

namespace orvik {

QList<StripDay> stripDaysOf(const QList<HistoryDay>& history, const QDate& today) {
    // The history carries dates as text, so the days are matched by text too. Entries outside the
    // 30 days are never looked up and drop out.
    QHash<QString, SvcState> byDate;
    for (const HistoryDay& day : history)
        byDate.insert(day.date, day.worst); // a later entry wins
    QList<StripDay> out;
    out.reserve(stripDays);
    // For 30 January, back runs from 29 (1 January) down to 0 (30 January).
    for (int back = stripDays - 1; back >= 0; --back) {
        const QDate date = today.addDays(-back);
        // The zero padding has to match the history's form: 5 January 2025 becomes 2025-01-05,
        // while 2025-1-5 would find nothing and show the day as unknown.
        const QString key = QStringLiteral("%1-%2-%3")
                                .arg(date.year(), 4, 10, QLatin1Char('0'))
                                .arg(date.month(), 2, 10, QLatin1Char('0'))
                                .arg(date.day(), 2, 10, QLatin1Char('0'));
        out.append(StripDay{date, byDate.value(key, SvcState::unknown)});
    }
    return out;
}

QString stripStateText(SvcState state) {
    switch (state) {
    case SvcState::ok: return tr("без сбоев", "no incidents");
    case SvcState::slow: return tr("были замедления", "slowdowns");
    case SvcState::down:
    case SvcState::blocked: return tr("был сбой", "incident");
    case SvcState::unknown: break;
    }
    return tr("нет данных", "no data");
}

QString stripDayText(const StripDay& day) {
    return dayText(day.date) + QStringLiteral(": ") + stripStateText(day.state);
}

QString stripLabel(const QList<StripDay>& days) {
    int ok = 0, slow = 0, bad = 0;
    for (const StripDay& d : days) {
        if (d.state == SvcState::ok)
            ++ok;
        else if (d.state == SvcState::slow)
            ++slow;
        else if (isOutage(d.state))
            ++bad;
    }
    // The 30 is part of the wording, not the list's size, so it has to change together with
    // stripDays.
    if (isEn())
        return QStringLiteral("30 days: %1 without incidents, %2 slow, %3 with incidents").arg(ok).arg(slow).arg(bad);
    return QStringLiteral("30 дней: без сбоев %1, с замедлением %2, со сбоем %3").arg(ok).arg(slow).arg(bad);
}

QString replyText(std::optional<qint64> latencyMs) {
    if (!latencyMs)
        return tr("нет", "none");
    const qint64 ms = *latencyMs;
    if (ms < 1000)
        return QString::number(ms) + tr(" мс", " ms");
    // One decimal, rounded half up on whole milliseconds (no binary fractions involved).
    const qint64 tenths = (ms + 50) / 100;
    // 1549 ms gives 15 tenths and reads 1.5 s, 1550 ms gives 16 and reads 1.6 s, and 1000 ms keeps
    // its zero as 1.0 s.
    const QString whole = QString::number(tenths / 10);
    const QString decimal = QString::number(tenths % 10);
    return isEn() ? whole + QLatin1Char('.') + decimal + QStringLiteral(" s")
                  : whole + QLatin1Char(',') + decimal + QStringLiteral(" с");
}

QList<ServiceStatus> sortedServices(const QList<ServiceStatus>& services) {
    const auto rank = [](const ServiceStatus& s) {
        switch (combinedState(s.server, s.russia)) {
        case SvcState::down: return 0;
        case SvcState::blocked: return 1;
        case SvcState::slow: return 2;
        // Ok and unknown share the last rank, so a service without data is not moved ahead of a
        // working one.
        default: return 3;
        }
    };
    QList<ServiceStatus> out = services;
    // Equal ranks keep their snapshot order, which a plain sort would not promise: ok A, down B,
    // ok C, slow D become B, D, A, C.
    std::stable_sort(out.begin(), out.end(), [&](const ServiceStatus& a, const ServiceStatus& b) { return rank(a) < rank(b); });
    return out;
}

QString statusLineText(const StatusVerdict& verdict, const QDateTime& checkedAt, const QDateTime& now) {
    // If checkedAt is 3 seconds ahead of now, the difference is -3000 and is raised to 0.
    const qint64 ms = std::max<qint64>(0, checkedAt.msecsTo(now)); // a clock behind the server's: "just now"
    const QString checked = tr("проверено ", "checked ") + agoText(std::chrono::milliseconds(ms));
    return verdict.since ? *verdict.since + QStringLiteral(" · ") + checked : checked;
}

QString staleDataText(std::optional<LoadProblem> problem, const std::optional<QDateTime>& updatedAt,
                      const QDateTime& checkedAt) {
    if (!problem)
        return {};
    // checkedAt stands in only when there is no updatedAt.
    const QString t = timeHm(updatedAt ? *updatedAt : checkedAt);
    if (*problem == LoadProblem::offline)
        return tr("Нет сети. Показаны данные от ", "No connection. Showing data from ") + t + QLatin1Char('.');
    return tr("Сервис состояния не отвечает. Показаны данные от ",
              "The status service is not responding. Showing data from ") +
           t + QLatin1Char('.');
}

QString unavailableHeading(LoadProblem problem) {
    return problem == LoadProblem::offline
               ? tr("Нет сети", "No connection")
               : tr("Сервис состояния пока недоступен", "The status service is not available yet");
}

QString unavailableText(LoadProblem problem) {
    return problem == LoadProblem::offline
               ? tr("Проверьте подключение к интернету и попробуйте ещё раз.",
                    "Check your internet connection and try again.")
               : tr("Скоро он заработает. Остальные разделы Hub это не затрагивает.",
                    "It will be working soon. The other sections of Hub are not affected.");
}

QString loadingLabel() { return tr("Проверяем состояние сервисов", "Checking the services"); }

QString networkText(bool checking, bool netError, const QList<NetResult>& results, const StatusSnapshot* snapshot) {
    // Order matters: a running check hides the error and the results of an earlier one, and an
    // error hides any results.
    if (checking)
        return tr("Проверяем, открываются ли сервисы Orvik из вашей сети.",
                  "Checking whether Orvik services open from your network.");
    if (netError)
        return tr("Список проверок сейчас недоступен. Попробуйте позже.",
                  "The list of checks is not available right now. Try again later.");
    if (auto conclusion = networkConclusion(results, snapshot))
        return *conclusion;
    return tr("Проверим с этого устройства, открываются ли сервисы Orvik.",
              "We will check from this device whether Orvik services open.");
}

QString reportStateText(ReportState state) {
    switch (state) {
    case ReportState::none: break;
    case ReportState::sending: return tr("Отправляем отчёт", "Sending the report");
    case ReportState::sent: return tr("Отчёт отправлен, спасибо", "Report sent, thank you");
    case ReportState::failed: return tr("Отчёт не отправлен", "The report was not sent");
    }
    return {};
}

QString checkButtonLabel(bool hasResults) {
    return hasResults ? tr("Проверить ещё раз", "Check again") : tr("Проверить из моей сети", "Check from my network");
}

QString reachText(bool ok) { return ok ? tr("открывается", "opens") : tr("не открывается", "does not open"); }

QList<IncidentGroup> pastGroups(const QList<Incident>& incidents, const StatusSnapshot& snapshot) {
    // Grouping comes before the cut: taking three incidents first could leave fewer than three
    // groups, or a group without some of its incidents. With fewer groups, mid returns what there
    // is.
    return groupIncidents(mergeIncidents(incidents, snapshot.active)).mid(0, pastGroupsShown);
}

QString pastGroupWhen(const IncidentGroup& group) {
    return group.incident.isOpen() ? tr("сейчас", "now") : dayText(group.incident.startedAt);
}

} // namespace orvik
