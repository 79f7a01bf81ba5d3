/*
 * Draws the window's caption and turns mouse input on it into window actions. A press only records
 * its position; once the pointer has travelled far enough, the drag goes to the window manager,
 * and if that refuses, each further move places the window from a stored offset. Release and a
 * left double click clear the drag state, so moves do nothing until the next press. The maximise
 * button and the double click share one toggle.
 */
#include "app/title_bar.h"

#include "app/nav_icons.h"
#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace orvik {

TitleButton::TitleButton(Kind kind, QWidget* parent) : OvControl(parent), _kind(kind) {
    // Indexed by the enum's value, so the order must match Kind: minimize is 0, maximize 1, close
    // 2.
    static const char* const names[] = {"titleMinimize", "titleMaximize", "titleClose"};
    setObjectName(QString::fromLatin1(names[static_cast<int>(kind)]));
    setFixedSize(sizeHint());
}

QString TitleButton::accessibleLabel() const {
    switch (_kind) {
    case Kind::minimize: return orvik::tr("Свернуть", "Minimize");
    case Kind::maximize: return orvik::tr("Развернуть", "Maximize");
    case Kind::close: return orvik::tr("Закрыть", "Close");
    }
    return {};
}

QSize TitleButton::sizeHint() const { return QSize(OvMetrics::titleButtonWidth, OvMetrics::titleBarHeight); }

void TitleButton::activate() {
    QWidget* w = window();
    switch (_kind) {
    case Kind::minimize: w->showMinimized(); break;
    case Kind::maximize: TitleBar::toggleMaximized(w); break;
    case Kind::close: w->close(); break;
    }
}

void TitleButton::enterEvent(QEnterEvent* event) {
    _hover = true;
    update();
    OvControl::enterEvent(event);
}

void TitleButton::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    OvControl::leaveEvent(event);
}

void TitleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool close = _kind == Kind::close;
    if (_hover) {
        p.fillRect(rect(), OvColor::c(close ? OvColor::titleCloseHover : OvColor::titleButtonHover));
    }
    // The window's state is read at each paint, so after a change made elsewhere the glyph is
    // right only once the button repaints.
    TitleGlyph glyph = TitleGlyph::close;
    if (_kind == Kind::minimize)
        glyph = TitleGlyph::minimize;
    else if (_kind == Kind::maximize)
        glyph = window()->isMaximized() ? TitleGlyph::restore : TitleGlyph::maximize;
    const double s = OvMetrics::titleButtonIcon;
    const QColor color = OvColor::c(_hover ? OvColor::white : OvColor::onSurface);
    paintTitleGlyph(p, glyph, QRectF((width() - s) / 2.0, (height() - s) / 2.0, s, s), color);
    paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
}

TitleBar::TitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(OvMetrics::titleBarHeight);
    _buttons[0] = new TitleButton(TitleButton::Kind::minimize, this);
    _buttons[1] = new TitleButton(TitleButton::Kind::maximize, this);
    _buttons[2] = new TitleButton(TitleButton::Kind::close, this);
}

TitleButton* TitleBar::button(TitleButton::Kind kind) const { return _buttons[static_cast<int>(kind)]; }

void TitleBar::toggleMaximized(QWidget* window) {
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void TitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    int x = width();
    // Placed from the right edge inwards: close starts one button width before it, maximize two,
    // minimize three.
    for (int i = 2; i >= 0; --i) {
        x -= OvMetrics::titleButtonWidth;
        _buttons[i]->move(x, 0);
    }
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The move starts once the mouse travels: a move started on the press would take the
    // pointer from the window and swallow the second click of a double click.
    _pressed = true;
    // Global coordinates, because local ones would shift as the window moves under the pointer.
    _pressAt = event->globalPosition().toPoint();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint at = event->globalPosition().toPoint();
    if (!_manualDrag) {
        // With a drag distance of 10, a travel of (6, 3) sums to 9 and waits, while (6, 4) reaches
        // 10 and starts the move.
        if ((at - _pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // The window manager moves the window (snapping, other screens, its own feedback);
        // by hand only where it cannot.
        QWindow* handle = window()->windowHandle();
        if (handle && handle->startSystemMove()) {
            // The window manager may keep the release to itself, so the press ends here; otherwise
            // a later move could start a second drag.
            _pressed = false;
            return;
        }
        // _pressed stays set here, so the next move asks the window manager again.
        if (window()->isMaximized())
            return;
        _manualDrag = true;
        // Measured from the press, not from the current point, so the grabbed spot stays under the
        // pointer. Press at (500, 210) with the frame at (400, 200): the offset is (100, 10), and
        // a pointer at (520, 215) puts the window at (420, 205).
        _dragOffset = _pressAt - window()->frameGeometry().topLeft();
    }
    window()->move(at - _dragOffset);
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
    _manualDrag = false;
    _pressed = false;
    QWidget::mouseReleaseEvent(event);
}

// Qt delivers the second press as this event instead of a press, so _pressed stays false and
// holding the button afterwards drags nothing.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _manualDrag = false;
        _pressed = false;
        toggleMaximized(window());
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace orvik
