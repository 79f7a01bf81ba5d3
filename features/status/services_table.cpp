/*
 * Draws the services as a table with two looks, wide columns or compact lines, and updates it in
 * place. setServices() matches each service with the row it had before, so widgets survive from
 * one update to the next, and setCompact() switches the header and rows between the looks. A row
 * holds the widgets of both looks and fills them together, so a switch needs no new data. Header
 * and rows use the same column widths and spacing, which is what keeps the titles above their
 * cells.
 */
#include "features/status/services_table.h"

#include "core/l10n/l10n.h"
#include "core/status/status_texts.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/ov_dot.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_sync.h"
#include "features/status/status_page_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSet>

namespace orvik {

using namespace OvMetrics;

namespace {

// The rule takes the widget's last pixel row. The row and header layouts each add 1 to their
// bottom margin so that their content stays clear of it.
void paintBottomRule(QWidget* w) {
    QPainter p(w);
    p.fillRect(QRect(0, w->height() - 1, w->width(), 1), OvColor::c(OvColor::listDivider));
}

// The header: faint column titles over a hairline.
class TableHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { paintBottomRule(this); }
};

// A dot and a label side by side, in a column of fixed width.
QWidget* cell(QWidget* parent, OvDot** dot, OvText** text, int width) {
    // Dot and label are children of the box, so hiding the box hides the pair. Both are handed
    // back through the pointers, because the caller recolours and fills them later.
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(statusCellGap);
    *dot = new OvDot(OvColor::c(OvColor::stateUnknown), box);
    *text = new OvText({}, TextRole::caption, box);
    row->addWidget(*dot, 0, Qt::AlignVCenter);
    row->addWidget(*text, 1, Qt::AlignVCenter);
    return box;
}

// Label colour in the wide cells: main text for ok, the state's colour when something is
// wrong, faint for no data.
QColor cellLabelColor(SvcState state) {
    switch (state) {
    case SvcState::ok: return OvColor::c(OvColor::onSurface);
    case SvcState::unknown: return OvColor::c(OvColor::textFaint);
    default: return stateColor(state);
    }
}

} // namespace

QColor stateColor(SvcState state) {
    // There is no default label, so a compiler that checks enum switches can point out a state
    // added later. Until it is handled, such a state gets the unknown colour.
    switch (state) {
    case SvcState::ok: return OvColor::c(OvColor::stateOk);
    case SvcState::slow: return OvColor::c(OvColor::stateSlow);
    case SvcState::down: return OvColor::c(OvColor::stateDown);
    case SvcState::blocked: return OvColor::c(OvColor::stateBlocked);
    case SvcState::unknown: break;
    }
    return OvColor::c(OvColor::stateUnknown);
}

// Creates the widgets of both looks at once; setCompact() then picks which of them are visible.
// The name has the only stretch, so it takes the width the fixed cells leave over and pushes them
// to the same place in each row. The final call is needed to hide the compact dot and label at the
// start.
ServiceRow::ServiceRow(QWidget* parent) : StatusItem(QAccessible::ListItem, parent) {
    setObjectName(QStringLiteral("serviceRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, statusRowPaddingV, 0, statusRowPaddingV + 1); // + the hairline
    row->setSpacing(statusColumnSpacing);
    _compactDot = new OvDot(OvColor::c(OvColor::stateUnknown), this);
    _name = new OvText({}, TextRole::body, this);
    _name->setObjectName(QStringLiteral("serviceName"));
    _serverCell = cell(this, &_serverDot, &_serverText, statusServerColumn);
    _russiaCell = cell(this, &_russiaDot, &_russiaText, statusRussiaColumn);
    _reply = new OvText({}, TextRole::captionFigures, this);
    _reply->setFixedWidth(statusReplyColumn);
    _reply->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _compactText = new OvText({}, TextRole::caption, this);
    _compactText->setWordWrap(false);
    row->addWidget(_compactDot, 0, Qt::AlignVCenter);
    row->addWidget(_name, 1, Qt::AlignVCenter);
    row->addWidget(_serverCell, 0, Qt::AlignVCenter);
    row->addWidget(_russiaCell, 0, Qt::AlignVCenter);
    row->addWidget(_reply, 0, Qt::AlignVCenter);
    row->addWidget(_compactText, 0, Qt::AlignVCenter);
    setCompact(false);
}

// Fills the wide and the compact widgets whatever the current look, hidden ones included, so
// setCompact() can be called at any time without the service data.
void ServiceRow::setService(const ServiceStatus& s) {
    _id = s.id;
    const QString name = orvik::tr(s.name);
    _name->setText(name);

    _serverDot->setColor(stateColor(s.server));
    _serverText->setText(serverLabel(s.server));
    _serverText->setColor(cellLabelColor(s.server));

    // Without a measurement from Russia: only the faint "not checked", no dot.
    setShown(_russiaDot, s.russia.has_value());
    _russiaDot->setColor(stateColor(s.russia.value_or(SvcState::unknown)));
    _russiaText->setText(russiaLabel(s.russia));
    // No value and a value of unknown differ here: both give a faint label, but the dot disappears
    // only when there is no value.
    _russiaText->setColor(s.russia ? cellLabelColor(*s.russia) : OvColor::c(OvColor::textFaint));

    _reply->setText(orvik::replyText(s.latencyMs));
    _reply->setColor(OvColor::c(s.latencyMs ? OvColor::textMuted : OvColor::textFaint));

    const SvcState combined = combinedState(s.server, s.russia);
    _compactDot->setColor(stateColor(combined));
    _compactText->setText(serverLabel(combined));
    // In the compact look, ok and unknown are equally muted, so a coloured label stands for slow,
    // down or blocked.
    _compactText->setColor(combined == SvcState::ok || combined == SvcState::unknown ? OvColor::c(OvColor::textMuted)
                                                                                     : stateColor(combined));

    static const QString dash = QStringLiteral(" — ");
    // The name carries both states and the reply time even in the compact look, where they are not
    // painted. It reads the reply back from its label, so it has to be built after that label is
    // set.
    setItemName(name + dash + serverLabel(s.server) + dash + russiaLabel(s.russia) + dash + _reply->text());
}

void ServiceRow::setCompact(bool compact) {
    _compact = compact;
    setShown(_compactDot, compact);
    setShown(_compactText, compact);
    setShown(_serverCell, !compact);
    setShown(_russiaCell, !compact);
    setShown(_reply, !compact);
}

void ServiceRow::paintEvent(QPaintEvent*) { paintBottomRule(this); }

ServicesTable::ServicesTable(QWidget* parent) : StatusList(parent) {
    setObjectName(QStringLiteral("servicesTable"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    _header = new TableHeader(this);
    _header->setObjectName(QStringLiteral("servicesHeader"));
    auto* head = new QHBoxLayout(_header);
    head->setContentsMargins(0, 0, 0, statusCellGap + 1);
    head->setSpacing(statusColumnSpacing);
    _headService = new OvText({}, TextRole::small, _header);
    _headServer = new OvText({}, TextRole::small, _header);
    _headServer->setFixedWidth(statusServerColumn);
    _headRussia = new OvText({}, TextRole::small, _header);
    _headRussia->setFixedWidth(statusRussiaColumn);
    _headReply = new OvText({}, TextRole::small, _header);
    _headReply->setFixedWidth(statusReplyColumn);
    _headReply->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(_headService, 1);
    head->addWidget(_headServer);
    head->addWidget(_headRussia);
    head->addWidget(_headReply);
    _column->addWidget(_header);
    // Comes last because it writes to the four header labels created above.
    retranslate();
}

void ServicesTable::retranslate() {
    _headService->setText(orvik::tr("Сервис", "Service"));
    _headServer->setText(orvik::tr("Сервер", "Server"));
    _headRussia->setText(orvik::tr("Из России", "From Russia"));
    _headReply->setText(orvik::tr("Ответ", "Reply"));
    setListName(orvik::tr("Сервисы", "Services"));
}

void ServicesTable::setServices(const QList<ServiceStatus>& services) {
    QList<ServiceRow*> order;
    QHash<QString, ServiceRow*> keep;
    QHash<QString, int> seen;
    for (const ServiceStatus& s : services) {
        // A repeated id gets a key of its own, so no row is shown twice.
        const int n = seen[s.id]++;
        // For ids a, a, b the count n is 0, 1, 0 and the keys are "a", "a#1" and "b".
        const QString key = n ? s.id + QLatin1Char('#') + QString::number(n) : s.id;
        // take() also empties _rows of the rows still in use, so the loop below deletes just those
        // whose service is gone. For an unknown key it returns null.
        ServiceRow* row = _rows.take(key);
        if (!row) {
            row = new ServiceRow(this);
            // A new row starts in the wide look, so it has to be told the table's current one.
            row->setCompact(_compact);
        }
        row->setService(s);
        keep.insert(key, row);
        order << row;
    }
    for (ServiceRow* gone : std::as_const(_rows))
        delete gone;
    _rows = keep;
    // _order may still hold rows deleted above, but here they are compared only as addresses. New
    // rows were created before that deletion, so none can have taken the address of a deleted one,
    // and a changed sequence is noticed.
    if (order != _order) {
        // Taking the rows out and appending them again puts them in the new order while the header
        // keeps its first place. For a row not yet in the layout the removal does nothing.
        for (ServiceRow* row : order)
            _column->removeWidget(row);
        for (ServiceRow* row : order)
            _column->addWidget(row);
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        for (ServiceRow* row : order)
            setShown(row, true);
        _order = order;
    }
}

void ServicesTable::setCompact(bool compact) {
    // Kept as well as passed on, since setServices() gives it to the rows it creates later.
    _compact = compact;
    setShown(_header, !compact);
    for (ServiceRow* row : std::as_const(_order))
        row->setCompact(compact);
}

} // namespace orvik
