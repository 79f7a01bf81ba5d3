#pragma once

#include "features/status/status_accessible.h"
#include "features/status/status_page_texts.h"

#include <QList>

namespace orvik {

class OvText;

// One day of the strip; the strip paints its colour, the cell its focus ring. Its tooltip
// (also its accessible name) shows on hover, on a tap and when it gets the keyboard focus.
class HistoryCell : public StatusItem {
    Q_OBJECT
public:
    explicit HistoryCell(QWidget* parent = nullptr);
    void setDay(const StripDay& day);
    const StripDay& day() const { return _day; }
    QColor color() const;
    void setRadius(int radius);
    int radius() const { return _radius; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _showTip();
    StripDay _day;
    int _radius = 3;
};

// The 30-day strip: 30 cells sharing the width. The strip is one Tab stop; the arrow
// keys, Home and End move between its days.
class HistoryStrip : public StatusList {
    Q_OBJECT
public:
    explicit HistoryStrip(QWidget* parent = nullptr);
    void setDays(const QList<StripDay>& days);
    void setPhone(bool phone);
    const QList<HistoryCell*>& cells() const { return _cells; }
    // Moves the keyboard focus from a cell to another by an offset (clamped to the strip).
    void moveFocus(HistoryCell* from, int offset);
    void focusEdge(bool last);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _place();
    void _setTabStop(HistoryCell* cell);
    QList<HistoryCell*> _cells;
    bool _phone = false;
};

} // namespace orvik
