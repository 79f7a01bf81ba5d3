/*
 * Draws the icons as strokes on a 24 by 24 grid that is scaled to the requested box. The caller's
 * painter state is saved first and restored at the end, so nothing set here leaks out.
 */
#include "core/ui/ov_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace orvik {

void paintOvIcon(QPainter& p, OvIcon icon, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // The pen is scaled along with the shape: in a box of 12 the factor is 0.5 and the 2-unit line
    // becomes 1 wide. A box that is not square stretches the icon.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Dots are filled without an outline. The inner save and restore bring back the stroke pen and
    // empty brush for whatever is drawn next.
    auto dot = [&](double x, double y) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(x, y), 1.25, 1.25);
        p.restore();
    };
    // There is no default, so compilers that check enum switches can report an icon added without
    // a case.
    switch (icon) {
    case OvIcon::checkCircle: {
        // Radius 9 plus half the pen width reaches 10 units from the centre, leaving 2 units free
        // on each side.
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath tick;
        tick.moveTo(8, 12.3);
        tick.lineTo(10.9, 15.1);
        tick.lineTo(16.2, 9.4);
        p.drawPath(tick);
        break;
    }
    case OvIcon::errorOutline:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 12.8));
        dot(12, 16.3);
        break;
    case OvIcon::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        dot(12, 7.7);
        break;
    case OvIcon::warning: {
        QPainterPath tri;
        tri.moveTo(12, 3.5);
        tri.lineTo(21.5, 20);
        tri.lineTo(2.5, 20);
        tri.closeSubpath();
        p.drawPath(tri);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 13.8));
        dot(12, 16.9);
        break;
    }
    case OvIcon::help: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath q;
        q.moveTo(9.4, 9.6);
        q.cubicTo(9.6, 7.9, 10.8, 7, 12.2, 7);
        q.cubicTo(13.8, 7, 14.8, 8.1, 14.8, 9.4);
        q.cubicTo(14.8, 11.3, 12.1, 11.6, 12.1, 13.6);
        p.drawPath(q);
        dot(12.1, 16.6);
        break;
    }
    case OvIcon::article:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawLine(QPointF(8, 9), QPointF(16, 9));
        p.drawLine(QPointF(8, 12.5), QPointF(16, 12.5));
        p.drawLine(QPointF(8, 16), QPointF(13, 16));
        break;
    case OvIcon::cloudOff: {
        QPainterPath cloud;
        cloud.moveTo(7, 18.5);
        cloud.cubicTo(4.2, 18.5, 2.5, 16.6, 2.5, 14.3);
        cloud.cubicTo(2.5, 12.1, 4.2, 10.4, 6.3, 10.2);
        cloud.cubicTo(7, 7.1, 9.3, 5.2, 12.2, 5.2);
        cloud.cubicTo(15.4, 5.2, 17.7, 7.5, 18.1, 10.4);
        cloud.cubicTo(20.1, 10.7, 21.5, 12.4, 21.5, 14.4);
        cloud.cubicTo(21.5, 16.7, 19.7, 18.5, 17.4, 18.5);
        // The last curve ends at (17.4, 18.5) and closing draws the line back to (7, 18.5), which
        // is the cloud's flat base.
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        break;
    }
    }
    p.restore();
}

} // namespace orvik
