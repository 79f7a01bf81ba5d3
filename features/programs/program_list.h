#pragma once

#include "core/catalog/catalog.h"
#include "features/programs/program_row.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace orvik {

// The rows of the Apps screen, keyed by product id: a sync adds, moves and removes rows by
// key and hands every kept row its new state, so expanded rows and focus survive.
class ProgramList : public QWidget {
    Q_OBJECT
public:
    using StateOf = std::function<RowState(const CatalogProduct&)>;
    using ContextOf = std::function<RowContext(const CatalogProduct&)>;

    explicit ProgramList(Programs& programs, QWidget* parent = nullptr);

    // True when rows were added, moved or removed.
    bool sync(const std::vector<CatalogProduct>& products, const StateOf& stateOf, const ContextOf& contextOf);

    // In display order.
    QList<ProgramRow*> rows() const { return _order; }
    ProgramRow* row(const QString& productId) const { return _rows.value(productId); }
    bool animating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Programs& _programs;
    QVBoxLayout* _column;
    QMap<QString, ProgramRow*> _rows;
    QList<ProgramRow*> _order;
};

} // namespace orvik
