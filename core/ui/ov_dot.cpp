/*
 * Fills a fixed square with an antialiased circle of one colour; setColor() stores the new colour
 * and schedules the repaint that makes it visible.
 */
#include "core/ui/ov_dot.h"

#include "core/theme/metrics.h"

#include <QPainter>

namespace orvik {

OvDot::OvDot(const QColor& color, QWidget* parent) : QWidget(parent), _color(color) {
    setFixedSize(OvMetrics::dotSize, OvMetrics::dotSize);
}

void OvDot::setColor(const QColor& color) {
    _color = color;
    update();
}

QSize OvDot::sizeHint() const { return QSize(OvMetrics::dotSize, OvMetrics::dotSize); }

void OvDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawEllipse(QRectF(rect()));
}

} // namespace orvik
