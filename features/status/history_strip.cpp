/*
 * Shows a run of days as equal coloured cells that act together as one Tab stop. The strip paints
 * the colours, while a cell paints nothing but its own focus ring. Cells hand the arrow, Home and
 * End keys to their parent strip, which moves the focus and the Tab stop together. A cell that
 * gains focus in another way, such as a click, reports back through moveFocus() with offset 0. The
 * cells are laid out again after a resize or a switch between the phone and the wide sizes.
 */
#include "features/status/history_strip.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace orvik {

using namespace OvMetrics;

HistoryCell::HistoryCell(QWidget* parent) : StatusItem(QAccessible::ListItem, parent) {
    setObjectName(QStringLiteral("historyCell"));
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover);
}

void HistoryCell::setDay(const StripDay& day) {
    // Compared before _day is overwritten. The text may change while the state stays the same, and
    // then there is nothing to repaint.
    const bool repaint = day.state != _day.state;
    _day = day;
    const QString text = stripDayText(day);
    if (toolTip() != text)
        setToolTip(text);
    setItemName(text);
    if (repaint)
        update();
}


QColor HistoryCell::color() const {
    switch (_day.state) {
    case SvcState::ok: return OvColor::c(OvColor::stateOkHistory);
    case SvcState::slow: return OvColor::c(OvColor::stateSlow);
    case SvcState::down: return OvColor::c(OvColor::stateDown);
    case SvcState::blocked: return OvColor::c(OvColor::stateBlocked);
    // There is no default label, so a compiler can warn when a state is added; unknown takes the
    // no-data colour below.
    case SvcState::unknown: break;
    }
    return OvColor::c(OvColor::stateNoDataHistory);
}

void HistoryCell::setRadius(int radius) {
    if (radius == _radius)
        return;
    _radius = radius;
    update();
}

void HistoryCell::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(OvColor::c(OvColor::secondary), focusRingWidth));
    // Insetting by half the pen width keeps the whole stroke inside the cell.
    const double g = focusRingWidth / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(g, g, -g, -g), _radius, _radius);
}

void HistoryCell::_showTip() {
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), toolTip(), this);
}

void HistoryCell::mousePressEvent(QMouseEvent* event) {
    StatusItem::mousePressEvent(event);
    // Needed besides focusInEvent(), because a press on a cell that already has the focus brings
    // no new focus event.
    if (event->button() == Qt::LeftButton)
        _showTip(); // a tap shows what hovering shows
}

void HistoryCell::focusInEvent(QFocusEvent* event) {
    StatusItem::focusInEvent(event);
    // Offset 0 makes this cell the Tab stop without calling setFocus(), so the event does not
    // start another focus change.
    if (auto* strip = qobject_cast<HistoryStrip*>(parentWidget()))
        strip->moveFocus(this, 0);
    _showTip();
    update();
}

void HistoryCell::focusOutEvent(QFocusEvent* event) {
    StatusItem::focusOutEvent(event);
    update();
}

void HistoryCell::keyPressEvent(QKeyEvent* event) {
    auto* strip = qobject_cast<HistoryStrip*>(parentWidget());
    if (!strip)
        return StatusItem::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left: strip->moveFocus(this, -1); break;
    case Qt::Key_Right: strip->moveFocus(this, 1); break;
    case Qt::Key_Home: strip->focusEdge(false); break;
    case Qt::Key_End: strip->focusEdge(true); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: _showTip(); break;
    // Other keys keep the base handling and do not reach the accept() below.
    default: return StatusItem::keyPressEvent(event);
    }
    event->accept();
}

HistoryStrip::HistoryStrip(QWidget* parent) : StatusList(parent) {
    setObjectName(QStringLiteral("historyStrip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (int i = 0; i < stripDays; ++i)
        _cells << new HistoryCell(this);
    // Today is where the keyboard enters the strip.
    _setTabStop(_cells.last());
    // Sets the height, the radii and the first geometry, so the cells have to exist by now.
    setPhone(false);
}

void HistoryStrip::setDays(const QList<StripDay>& days) {
    // The first day goes to the leftmost cell. A short list leaves the remaining cells with their
    // old day, and days beyond the last cell are ignored.
    for (int i = 0; i < _cells.size() && i < days.size(); ++i)
        _cells[i]->setDay(days[i]);
    setListName(stripLabel(days));
}

void HistoryStrip::setPhone(bool phone) {
    _phone = phone;
    setFixedHeight(phone ? stripPhoneHeight : stripHeight);
    for (HistoryCell* cell : _cells)
        cell->setRadius(phone ? stripPhoneRadius : stripRadius);
    _place();
}

void HistoryStrip::_setTabStop(HistoryCell* target) {
    // ClickFocus cells can still be focused with the pointer, but Tab passes them by.
    for (HistoryCell* cell : _cells)
        cell->setFocusPolicy(cell == target ? Qt::StrongFocus : Qt::ClickFocus);
}

void HistoryStrip::moveFocus(HistoryCell* from, int offset) {
    const qsizetype at = _cells.indexOf(from);
    if (at < 0)
        return;
    // With 30 cells, offset 1 from index 29 stays at 29, and the focus is then left where it is.
    const qsizetype to = std::clamp<qsizetype>(at + offset, 0, _cells.size() - 1);
    _setTabStop(_cells[to]);
    if (to != at)
        _cells[to]->setFocus(Qt::OtherFocusReason);
}

void HistoryStrip::focusEdge(bool last) {
    HistoryCell* target = last ? _cells.last() : _cells.first();
    _setTabStop(target);
    target->setFocus(Qt::OtherFocusReason);
}

void HistoryStrip::paintEvent(QPaintEvent*) {
    // All thirty colours with one painter: the cells, drawn under them, paint only a focus ring.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const HistoryCell* cell : std::as_const(_cells)) {
        p.setBrush(cell->color());
        // A child's geometry() is already in the strip's coordinates, so it needs no mapping.
        p.drawRoundedRect(QRectF(cell->geometry()), cell->radius(), cell->radius());
    }
}

QSize HistoryStrip::sizeHint() const { return QSize(stripDays * 12, _phone ? stripPhoneHeight : stripHeight); }
QSize HistoryStrip::minimumSizeHint() const { return QSize(stripDays * 3, _phone ? stripPhoneHeight : stripHeight); }

void HistoryStrip::resizeEvent(QResizeEvent* event) {
    StatusList::resizeEvent(event);
    _place();
}

void HistoryStrip::_place() {
    // Equal shares of the width less the gaps; edges rounded so the gaps stay even.
    const int gap = _phone ? stripPhoneGap : stripGap;
    // With 30 days, width 300 and gap 2, a share is 242 / 30 = 8.07. Cell 7 then covers 70 to 79
    // and cell 8 starts at 81: the spare pixel widens a cell and the gap stays 2.
    const double cell = (width() - gap * (stripDays - 1)) / double(stripDays);
    for (int i = 0; i < _cells.size(); ++i) {
        const int left = static_cast<int>(std::lround(i * (cell + gap)));
        const int right = static_cast<int>(std::lround(i * (cell + gap) + cell));
        // A strip too narrow for its gaps still gives each cell one pixel of width.
        _cells[i]->setGeometry(left, 0, std::max(1, right - left), height());
    }
}

} // namespace orvik
