#pragma once

#include "core/status/status_models.h"
#include "core/status/status_texts.h"
#include "features/status/status_accessible.h"

#include <QHash>
#include <QList>

class QVBoxLayout;

namespace orvik {

class OvText;

// One past-incident group: "now" or its day in a narrow column, then its line.
class PastIncidentRow : public StatusItem {
    Q_OBJECT
public:
    explicit PastIncidentRow(QWidget* parent = nullptr);
    void setGroup(const IncidentGroup& group, const StatusSnapshot& snapshot);
    OvText* whenText() const { return _when; }
    OvText* lineText() const { return _line; }

private:
    OvText* _when;
    OvText* _line;
};

// "Past incidents": the title and up to three groups, keyed by their first incident.
class PastIncidents : public QWidget {
    Q_OBJECT
public:
    explicit PastIncidents(QWidget* parent = nullptr);
    void setData(const QList<Incident>& incidents, const StatusSnapshot& snapshot);

    OvText* titleText() const { return _title; }
    OvText* noneText() const { return _none; }
    QList<PastIncidentRow*> rows() const { return _order; }

private:
    OvText* _title;
    OvText* _none;
    StatusList* _list;
    QVBoxLayout* _listColumn;
    QHash<QString, PastIncidentRow*> _rows;
    QList<PastIncidentRow*> _order;
};

} // namespace orvik
