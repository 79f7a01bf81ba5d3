/*
 * Keeps one row widget per catalog entry and reconciles them with a new product list. A sync first
 * derives a unique key for each product, then drops the rows whose key is gone, then walks the
 * products in order, creating or moving rows and passing them their state. The resulting order
 * drives the painted dividers and tells the caller whether the arrangement changed.
 */
#include "features/programs/program_list.h"

#include "core/l10n/l10n.h"
#include "core/theme/palette.h"
#include "features/programs/progress_view.h"

#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace orvik {

ProgramList::ProgramList(Programs& programs, QWidget* parent) : QWidget(parent), _programs(programs) {
    installAppsAccessibility();
    setObjectName(QStringLiteral("programList"));
    setAccessibleName(orvik::tr("Программы", "Apps"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
}

bool ProgramList::sync(const std::vector<CatalogProduct>& products, const StateOf& stateOf,
                       const ContextOf& contextOf) {
    // The catalog allows the same id twice; the second one gets its own key.
    QStringList keys;
    QMap<QString, int> seen;
    for (const CatalogProduct& p : products) {
        // A new id starts at 0, so three products with id "a" get the keys "a", "a#2" and "a#3".
        const int n = seen[p.id]++;
        keys << (n == 0 ? p.id : p.id + QLatin1Char('#') + QString::number(n + 1));
    }
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (!wanted.contains(it.key())) {
            // Later: the row may be the one whose action led here.
            _column->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    QList<ProgramRow*> order;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const CatalogProduct& product = products[size_t(i)];
        ProgramRow* row = _rows.value(keys[i]);
        if (!row) {
            row = new ProgramRow(_programs, product, this);
            _rows.insert(keys[i], row);
        }
        // Stale rows have left the layout and the positions before i are already right, so a
        // layout index can be compared with a product index directly.
        if (_column->indexOf(row) != i) {
            _column->removeWidget(row);
            _column->insertWidget(int(i), row);
        }
        row->sync(product, stateOf(product), contextOf(product));
        // Asks about visibility relative to the list, so a row is not taken for hidden merely
        // because the list itself is not on screen.
        if (!row->isVisibleTo(this))
            row->show();
        order << row;
    }
    if (order == _order)
        return false;
    _order = order;
    update();
    return true;
}

bool ProgramList::animating() const {
    for (const ProgramRow* row : _order)
        if (row->animating())
            return true;
    return false;
}

void ProgramList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(OvColor::c(OvColor::listDivider));
    // Starts at 1 because a divider sits on the top edge of a row that has another above it: three
    // rows get two lines.
    for (qsizetype i = 1; i < _order.size(); ++i)
        p.drawRect(QRect(0, _order[i]->geometry().top(), width(), 1));
}

} // namespace orvik
