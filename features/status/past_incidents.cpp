/*
 * Shows past incidents as rows of a day and a text, or one sentence when there are none. setData()
 * asks pastGroups() for the groups, matches each with a row kept from the previous call, fills it,
 * and lays the rows out again if their sequence has changed. _rows finds a row by its key, and
 * _order holds the same rows in display order.
 */
#include "features/status/past_incidents.h"

#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_sync.h"
#include "features/status/status_page_texts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvik {

using namespace OvMetrics;

namespace {
constexpr int titleGap = 12, rowSpacing = 10;
}

// The fixed first column lines the texts up from row to row, and top alignment keeps the day level
// with the first line of a text that runs over several.
PastIncidentRow::PastIncidentRow(QWidget* parent) : StatusItem(QAccessible::ListItem, parent) {
    setObjectName(QStringLiteral("pastIncident"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _when = new OvText({}, TextRole::caption, this);
    _when->setFixedWidth(statusIncidentDayColumn);
    _when->setWordWrap(false);
    _line = new OvText({}, TextRole::caption, this);
    row->addWidget(_when, 0, Qt::AlignTop);
    row->addWidget(_line, 1, Qt::AlignTop);
}

void PastIncidentRow::setGroup(const IncidentGroup& group, const StatusSnapshot& snapshot) {
    const QString when = pastGroupWhen(group);
    const QString line = incidentGroupLine(group, &snapshot);
    _when->setText(when);
    _when->setColor(OvColor::c(group.incident.isOpen() ? OvColor::error : OvColor::textFaint));
    _line->setText(line);
    _line->setColor(OvColor::c(OvColor::textMuted));
    setItemName(when + QStringLiteral(": ") + line);
}

PastIncidents::PastIncidents(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pastIncidents"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = new OvText({}, TextRole::title, this);
    _title->setObjectName(QStringLiteral("pastTitle"));
    column->addWidget(_title);
    _none = new OvText({}, TextRole::caption, this);
    _none->setObjectName(QStringLiteral("pastNone"));
    // Here and in the list below, the gap under the title belongs to the block itself, so
    // whichever of the two is hidden takes its gap along.
    _none->setContentsMargins(0, titleGap, 0, 0);
    column->addWidget(_none);
    _list = new StatusList(this);
    _list->setObjectName(QStringLiteral("pastList"));
    _listColumn = new QVBoxLayout(_list);
    _listColumn->setContentsMargins(0, titleGap, 0, 0);
    _listColumn->setSpacing(rowSpacing);
    column->addWidget(_list);
}

void PastIncidents::setData(const QList<Incident>& incidents, const StatusSnapshot& snapshot) {
    _title->setText(orvik::tr("Прошлые сбои", "Past incidents"));
    _none->setText(orvik::tr("Сбоев за последнее время не было.", "No incidents recently."));
    _list->setListName(_title->text());

    QList<PastIncidentRow*> order;
    QHash<QString, PastIncidentRow*> keep;
    for (const IncidentGroup& group : pastGroups(incidents, snapshot)) {
        QString key = group.incident.id;
        // Groups with the same id must not share a row: ids 7, 7, 7 become the keys "7", "7#" and
        // "7##".
        while (keep.contains(key))
            key += QLatin1Char('#');
        PastIncidentRow* row = _rows.take(key);
        if (!row)
            row = new PastIncidentRow(_list);
        row->setGroup(group, snapshot);
        keep.insert(key, row);
        order << row;
    }
    // take() has already removed the rows still in use, so what is left in _rows has no group any
    // more.
    for (PastIncidentRow* gone : std::as_const(_rows))
        delete gone;
    _rows = keep;
    if (order != _order) {
        for (PastIncidentRow* row : order)
            _listColumn->removeWidget(row);
        for (PastIncidentRow* row : order) {
            _listColumn->addWidget(row);
            setShown(row, true);
        }
        _order = order;
    }
    setShown(_none, _order.isEmpty());
    setShown(_list, !_order.isEmpty());
}

} // namespace orvik
