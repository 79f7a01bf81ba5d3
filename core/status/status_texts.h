#pragma once

#include "core/status/status_models.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace orvik {

// The sentences of the status subsystem. Pure functions: they read only their arguments
// and the language in force at the call. A snapshot pointer may be null.

struct StatusVerdict {
    QString title;
    QString detail;
    SvcState state = SvcState::unknown;
    std::optional<QString> since;
};

struct IncidentGroup {
    Incident incident;                  // the group's first incident, in input order
    int count = 1;
    std::chrono::milliseconds total{0}; // sum of the durations; zero for an open incident
};

enum class RuPluralClass { one, few, many };
RuPluralClass ruPluralClass(qint64 n);
// The word for `n` among the three Russian forms.
QString ruPlural(qint64 n, const char* one, const char* few, const char* many);

// down > blocked > slow > ok > unknown; unknown never wins against a known state.
int severityRank(SvcState state);
bool isOutage(SvcState state);  // down or blocked

SvcState combinedState(SvcState server, std::optional<SvcState> russia);
QString serviceName(const StatusSnapshot* snapshot, const QString& id);
QString serverLabel(SvcState state);
QString russiaLabel(std::optional<SvcState> state);

StatusVerdict verdictOf(const StatusSnapshot& snapshot);

QString agoText(std::chrono::milliseconds d);
QString durationText(std::chrono::milliseconds d);
QString timeHm(const QDateTime& t);
QString dayText(const QDateTime& t);
QString dayText(const QDate& localDay);

QString incidentLine(const Incident& incident, const StatusSnapshot* snapshot);
QString incidentGroupLine(const IncidentGroup& group, const StatusSnapshot* snapshot);
QList<IncidentGroup> groupIncidents(const QList<Incident>& list);
QList<Incident> mergeIncidents(const QList<Incident>& recent, const QList<Incident>& active);

std::optional<QString> networkConclusion(const QList<NetResult>& results, const StatusSnapshot* snapshot);

// Incidents of kind down or blocked first, otherwise in their order (a stable sort).
QList<Incident> outagesFirst(const QList<Incident>& incidents);

} // namespace orvik
