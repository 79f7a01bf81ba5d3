/*
 * Strokes the tab icons and the window-button glyphs as vector shapes inside a given box. Tab
 * icons use fixed 24-unit coordinates after the painter has been moved and scaled; title glyphs
 * compute their points in sixteenths of the box and leave the painter's scale alone. Both entry
 * points save the painter's state and restore it at the end.
 */
#include "app/nav_icons.h"

#include "core/theme/metrics.h"

#include <QPainter>
#include <QPainterPath>

namespace orvik {
namespace {

// Maps the 24-unit design square onto the box and sets a round outline pen.
void enter24(QPainter& p, const QRectF& box, const QColor& color, double stroke) {
    // The shorter side sets the scale and the design is centred along the longer one: a box of 48
    // by 30 gives s = 30, a shift of 9 to the right and a scale of 1.25. The pen is scaled too, so
    // a stroke of 1.7 comes out 2.125 wide.
    const double s = std::min(box.width(), box.height());
    p.translate(box.center().x() - s / 2, box.center().y() - s / 2);
    p.scale(s / 24.0, s / 24.0);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

void grid(QPainter& p) {
    for (double x : {3.5, 13.5})
        for (double y : {3.5, 13.5})
            p.drawRoundedRect(QRectF(x, y, 7, 7), 2, 2);
}

void heartRate(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 4, 19, 16), 3, 3);
    QPainterPath pulse;
    pulse.moveTo(5, 12.5);
    pulse.lineTo(8.5, 12.5);
    pulse.lineTo(10.5, 8.5);
    pulse.lineTo(13.5, 16);
    pulse.lineTo(15.5, 12.5);
    pulse.lineTo(19, 12.5);
    p.drawPath(pulse);
}

void article(QPainter& p) {
    p.drawRoundedRect(QRectF(4, 3, 16, 18), 2.5, 2.5);
    p.drawLine(QPointF(8, 8), QPointF(16, 8));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    p.drawLine(QPointF(8, 16), QPointF(13, 16));
}

void serverRack(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 3.5, 18, 7), 2, 2);
    p.drawRoundedRect(QRectF(3, 13.5, 18, 7), 2, 2);
    p.save();
    // Reads the outline colour before the next line replaces the pen; the restore brings the
    // outline pen back for the last two lines.
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
    for (double y : {7.0, 17.0}) {
        p.drawEllipse(QPointF(7, y), 1.1, 1.1);
        p.drawEllipse(QPointF(10.5, y), 1.1, 1.1);
    }
    p.restore();
    p.drawLine(QPointF(14, 7), QPointF(17.5, 7));
    p.drawLine(QPointF(14, 17), QPointF(17.5, 17));
}

void sliders(QPainter& p) {
    struct Slider {
        double y, knob;
    };
    for (const Slider s : {Slider{6, 15}, Slider{12, 8}, Slider{18, 13}}) {
        // The line breaks off at the knob's radius on both sides, because the knob is not filled
        // and the line would show through. A knob at 15 leaves 3 to 12.5 and 17.5 to 21.
        p.drawLine(QPointF(3, s.y), QPointF(s.knob - 2.5, s.y));
        p.drawLine(QPointF(s.knob + 2.5, s.y), QPointF(21, s.y));
        p.drawEllipse(QPointF(s.knob, s.y), 2.5, 2.5);
    }
}

} // namespace

void paintTabIcon(QPainter& p, HubTab tab, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    enter24(p, box, color, 1.7);
    switch (tab) {
    case HubTab::programs: grid(p); break;
    case HubTab::status: heartRate(p); break;
    case HubTab::news: article(p); break;
    case HubTab::server: serverRack(p); break;
    case HubTab::settings: sliders(p); break;
    }
    p.restore();
}

void paintTitleGlyph(QPainter& p, TitleGlyph glyph, const QRectF& box, const QColor& color) {
    p.save();
    // Crisp one-pixel lines: the glyphs are drawn on the pixel grid of a 16 px box.
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // This width is not multiplied by u, so the shapes grow with the box while the lines keep
    // their thickness.
    QPen pen(color, OvMetrics::titleButtonStroke);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double u = s / 16.0;
    switch (glyph) {
    case TitleGlyph::minimize: p.drawLine(QPointF(r.left() + 3 * u, r.center().y()), QPointF(r.right() - 3 * u, r.center().y())); break;
    case TitleGlyph::maximize: p.drawRect(r.adjusted(3.5 * u, 3.5 * u, -3.5 * u, -3.5 * u)); break;
    case TitleGlyph::restore: {
        // In a box of 16 the front square spans 3.5 to 10.5 across and 5.5 to 12.5 down. The open
        // path adds the visible edges of a second square, 2 up and 2 to the right, so the pair
        // covers the same extent as the maximize square.
        const QRectF front = r.adjusted(3.5 * u, 5.5 * u, -5.5 * u, -3.5 * u);
        p.drawRect(front);
        QPainterPath back;
        back.moveTo(front.left() + 2 * u, front.top());
        back.lineTo(front.left() + 2 * u, front.top() - 2 * u);
        back.lineTo(front.right() + 2 * u, front.top() - 2 * u);
        back.lineTo(front.right() + 2 * u, front.bottom() - 2 * u);
        back.lineTo(front.right(), front.bottom() - 2 * u);
        p.drawPath(back);
        break;
    }
    case TitleGlyph::close:
        p.drawLine(QPointF(r.left() + 3.5 * u, r.top() + 3.5 * u), QPointF(r.right() - 3.5 * u, r.bottom() - 3.5 * u));
        p.drawLine(QPointF(r.right() - 3.5 * u, r.top() + 3.5 * u), QPointF(r.left() + 3.5 * u, r.bottom() - 3.5 * u));
        break;
    }
    p.restore();
}

} // namespace orvik
