#pragma once

#include "core/status/status_controller.h"
#include "core/status/status_models.h"
#include "core/status/status_texts.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvik {

// What the Status screen shows, worked out from the controller's state. Texts are made in
// the language in force at the call.

// One day of the 30-day strip: the calendar date and the day's worst state (unknown when
// the history has no entry for it).
struct StripDay {
    QDate date;
    SvcState state = SvcState::unknown;
};

inline constexpr int stripDays = 30;

// Today and the 29 days before it, oldest first, each looked up by its "yyyy-MM-dd" text
// (a later history entry with the same text wins).
QList<StripDay> stripDaysOf(const QList<HistoryDay>& history, const QDate& today);
// "без сбоев" / "no incidents", …; "нет данных" / "no data" for unknown.
QString stripStateText(SvcState state);
// The cell's tooltip and accessible name: "5 янв: без сбоев".
QString stripDayText(const StripDay& day);
// The strip's accessible label with the counts of ok, slow and bad days.
QString stripLabel(const QList<StripDay>& days);

// Reply time: "нет" / "none", "999 мс" / "999 ms", "1,5 с" / "1.5 s".
QString replyText(std::optional<qint64> latencyMs);

// A stable sort by combined state: down, blocked, slow, then the rest in snapshot order.
QList<ServiceStatus> sortedServices(const QList<ServiceStatus>& services);

// The status line: the verdict's since line (when any) and "проверено …", joined by " · ".
QString statusLineText(const StatusVerdict& verdict, const QDateTime& checkedAt, const QDateTime& now);
// The line under the status line when older data is shown; empty without a problem.
QString staleDataText(std::optional<LoadProblem> problem, const std::optional<QDateTime>& updatedAt,
                      const QDateTime& checkedAt);

// Heading and text of the block shown while no snapshot has been loaded.
QString unavailableHeading(LoadProblem problem);
QString unavailableText(LoadProblem problem);
QString loadingLabel();

// The text under the network section's title, by the first rule that applies.
QString networkText(bool checking, bool netError, const QList<NetResult>& results, const StatusSnapshot* snapshot);
// Empty for ReportState::none.
QString reportStateText(ReportState state);
QString checkButtonLabel(bool hasResults);
// A result line's right-hand text: "открывается" / "не открывается".
QString reachText(bool ok);

// The past-incident groups shown: at most three, open incidents first.
inline constexpr int pastGroupsShown = 3;
QList<IncidentGroup> pastGroups(const QList<Incident>& incidents, const StatusSnapshot& snapshot);
// The left column of a past-incident row: "сейчас" / "now" for an open one, else its day.
QString pastGroupWhen(const IncidentGroup& group);

} // namespace orvik
