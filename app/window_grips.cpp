/*
 * Makes a frameless window resizable through eight thin child widgets. createAll adds a full set
 * on each call, so it belongs once per host; placeAll has to run again whenever the host's size or
 * the window's state changes, as the grips do not watch for either. A press offers the resize to
 * the window manager, and only if that fails do the moves resize the window by hand until release.
 */
#include "app/window_grips.h"

#include "core/theme/metrics.h"

#include <QMouseEvent>
#include <QWindow>

namespace orvik {
namespace {

Qt::CursorShape cursorFor(Qt::Edges e) {
    const bool h = e & (Qt::LeftEdge | Qt::RightEdge), v = e & (Qt::TopEdge | Qt::BottomEdge);
    // Top-left and bottom-right lie on the falling diagonal, the other two corners on the rising
    // one.
    if (h && v)
        return (e == (Qt::TopEdge | Qt::LeftEdge) || e == (Qt::BottomEdge | Qt::RightEdge)) ? Qt::SizeFDiagCursor
                                                                                           : Qt::SizeBDiagCursor;
    return h ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

WindowGrip::WindowGrip(Qt::Edges edges, QWidget* parent) : QWidget(parent), _edges(edges) {
    setObjectName(QStringLiteral("resizeGrip"));
    setCursor(cursorFor(edges));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void WindowGrip::createAll(QWidget* host) {
    // Single edges are wrapped because the list needs one element type; joining two edges already
    // gives Qt::Edges.
    for (Qt::Edges e : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                        Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                        Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        new WindowGrip(e, host);
    placeAll(host);
}

void WindowGrip::placeAll(QWidget* host) {
    const int g = OvMetrics::resizeGrip, c = OvMetrics::resizeCorner;
    const int w = host->width(), h = host->height();
    const QWidget* window = host->window();
    const bool shown = !(window->isMaximized() || window->isFullScreen());
    for (auto* grip : host->findChildren<WindowGrip*>(Qt::FindDirectChildrenOnly)) {
        const Qt::Edges e = grip->edges();
        // Sides stop short of the corners so that the two never overlap. With g = 6, c = 12 and an
        // 800 x 600 host, the left grip is 6 x 576 at (0, 12) and the bottom-right corner 12 x 12
        // at (788, 588).
        QRect r;
        if (e == Qt::LeftEdge)
            r = QRect(0, c, g, h - 2 * c);
        else if (e == Qt::RightEdge)
            r = QRect(w - g, c, g, h - 2 * c);
        else if (e == Qt::TopEdge)
            r = QRect(c, 0, w - 2 * c, g);
        else if (e == Qt::BottomEdge)
            r = QRect(c, h - g, w - 2 * c, g);
        else
            r = QRect((e & Qt::LeftEdge) ? 0 : w - c, (e & Qt::TopEdge) ? 0 : h - c, c, c);
        grip->setGeometry(r);
        grip->setVisible(shown);
        // Children added to the host later would otherwise cover the grip and take its presses.
        grip->raise();
    }
}

void WindowGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemResize(_edges))
        return;
    _manual = true;
    _pressAt = event->globalPosition().toPoint();
    _startGeometry = window()->geometry();
}

void WindowGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!_manual || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    QWidget* w = window();
    const QPoint d = event->globalPosition().toPoint() - _pressAt;
    // Each move starts again from the geometry at the press, so a drag past the minimum size and
    // back leaves no drift.
    QRect r = _startGeometry;
    const QSize min = w->minimumSize();
    // QRect's right() is left + width - 1, hence the ones below. With left 100, right 899 and a
    // minimum width of 640, left stops at 260, which leaves exactly 640.
    if (_edges & Qt::LeftEdge)
        r.setLeft(std::min(r.left() + d.x(), r.right() - min.width() + 1));
    if (_edges & Qt::RightEdge)
        r.setRight(std::max(r.right() + d.x(), r.left() + min.width() - 1));
    if (_edges & Qt::TopEdge)
        r.setTop(std::min(r.top() + d.y(), r.bottom() - min.height() + 1));
    if (_edges & Qt::BottomEdge)
        r.setBottom(std::max(r.bottom() + d.y(), r.top() + min.height() - 1));
    w->setGeometry(r);
    event->accept();
}

void WindowGrip::mouseReleaseEvent(QMouseEvent* event) {
    _manual = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace orvik
