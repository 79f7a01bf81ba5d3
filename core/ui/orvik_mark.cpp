/*
 * Draws a mark made of an arch and a dot, optionally set inside an outline chosen by vessel, as
 * vector paths in a square of 100 units. MarkPainter::paint() scales that square to the requested
 * size, draws the outline from glyphOf(), then shrinks the coordinate system so that the same arch
 * code fits inside it. Small sizes use flat colour instead of gradients, and the glow comes from a
 * cache shared by all marks. OrvikMark keeps the finished picture in a pixmap and repaints it when
 * the vessel, size or pixel ratio changes.
 */
#include "core/ui/orvik_mark.h"

#include "core/theme/palette.h"
#include "core/ui/blur.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

#include <cmath>

namespace orvik {

using namespace OvColor;

OvVessel vesselOf(const QString& id) {
    static const QHash<QString, OvVessel> known = {
        {QStringLiteral("hub"), OvVessel::hub},     {QStringLiteral("mail"), OvVessel::mail},
        {QStringLiteral("vpn"), OvVessel::vpn},     {QStringLiteral("notes"), OvVessel::notes},
        {QStringLiteral("id"), OvVessel::id},       {QStringLiteral("tweak"), OvVessel::tweak},
    };
    // The match is exact and case-sensitive; an unknown or empty id gives the plain mark without
    // an outline.
    return known.value(id, OvVessel::none);
}

namespace {

// An arc from the current point, around a centre, by screen angles (0° = right, 90° =
// down); a positive sweep turns clockwise on screen.
void arcAround(QPainterPath& path, QPointF center, double r, double startDeg, double sweepDeg) {
    // Qt measures arc angles counter-clockwise, so both are negated. Around (74, 80) with radius
    // 14, start 0 and sweep 90 run from (88, 80) to (74, 94), the bottom right corner of the notes
    // sheet. arcTo() first draws a line to the arc's start if the path is not already there.
    path.arcTo(QRectF(center.x() - r, center.y() - r, 2 * r, 2 * r), -startDeg, -sweepDeg);
}

struct Glyph {
    QPainterPath outline;
    QPainterPath details; // stroked lines
    // Places the arch inside the outline: a point lands at innerOffset + innerScale × point. The x
    // offset of 22 used by the outlines keeps it centred, as 22 + 0.56 × 50 = 50.
    QPointF innerOffset;
    double innerScale = 0.56;
};

Glyph glyphOf(OvVessel vessel) {
    Glyph g;
    QPainterPath& o = g.outline;
    switch (vessel) {
    case OvVessel::none: break;
    case OvVessel::hub:
        o.addEllipse(QPointF(50, 50), 40, 40);
        // The arch's path, from y 25 to 84, ends up between about 32.1 and 65.1, within the
        // circle.
        g.innerOffset = {22, 18.1};
        break;
    case OvVessel::mail:
        o.addRoundedRect(QRectF(QPointF(8, 20), QPointF(92, 84)), 18, 18);
        g.details.moveTo(17, 29);
        g.details.lineTo(30, 39);
        g.details.moveTo(83, 29);
        g.details.lineTo(70, 39);
        g.innerOffset = {22, 21.5};
        break;
    case OvVessel::vpn:
        o.moveTo(50, 6);
        o.lineTo(86, 18);
        o.lineTo(86, 48);
        o.cubicTo(86, 70, 70, 86, 50, 95);
        o.cubicTo(30, 86, 14, 70, 14, 48);
        o.lineTo(14, 18);
        o.closeSubpath();
        g.innerOffset = {22, 17.8};
        break;
    case OvVessel::notes:
        o.moveTo(26, 6);
        o.lineTo(66, 6);
        o.lineTo(88, 28);
        o.lineTo(88, 80);
        arcAround(o, {74, 80}, 14, 0, 90);
        o.lineTo(26, 94);
        arcAround(o, {26, 80}, 14, 90, 90);
        o.lineTo(12, 20);
        arcAround(o, {26, 20}, 14, 180, 90);
        o.closeSubpath();
        g.details.moveTo(66, 9);
        g.details.lineTo(66, 22);
        // The negative sweep turns the other way, from (66, 22) to (72, 28), which rounds the
        // inner corner of the fold.
        arcAround(g.details, {72, 22}, 6, 180, -90);
        g.details.lineTo(85, 28);
        g.innerOffset = {22, 18.1};
        break;
    case OvVessel::id:
        o.moveTo(50, 5);
        o.lineTo(89, 27.5);
        o.lineTo(89, 72.5);
        o.lineTo(50, 95);
        o.lineTo(11, 72.5);
        o.lineTo(11, 27.5);
        o.closeSubpath();
        g.innerOffset = {22, 21};
        break;
    case OvVessel::tweak:
        o.moveTo(14, 30);
        o.lineTo(22, 12);
        o.lineTo(78, 12);
        o.lineTo(86, 30);
        o.lineTo(86, 82);
        arcAround(o, {74, 82}, 12, 0, 90);
        o.lineTo(26, 94);
        arcAround(o, {26, 82}, 12, 90, 90);
        o.closeSubpath();
        g.details.moveTo(15, 30);
        g.details.lineTo(85, 30);
        // A larger y offset than the others: the arch then starts at y 48, clear of the line
        // across y 30.
        g.innerOffset = {22, 34};
        break;
    }
    return g;
}

// The end points are in the units of the current transform, so the gradient scales and moves along
// with the shape it fills.
QLinearGradient bodyGradient(QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    g.setColorAt(0, c(markPale));
    g.setColorAt(0.42, c(primaryHover));
    g.setColorAt(1, c(primaryDeep));
    return g;
}

// The glow: a primary disk of radius 12 blurred with sigma 6, cached per pixel scale.
const QImage& glowImage(double unitToPixel, QPointF* origin) {
    static QHash<int, QPair<QImage, QPointF>> cache;
    // Scales are compared in thousandths, so tiny floating-point differences share one image:
    // 0.3584 gives key 358.
    const int key = static_cast<int>(std::lround(unitToPixel * 1000));
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPainterPath disk;
        disk.addEllipse(QPointF(0, 0), 12, 12);
        QPointF o;
        QImage image = blurredShape(disk, c(primary), 6, unitToPixel, &o);
        it = cache.insert(key, {image, o});
    }
    *origin = it->second;
    // The reference points into the cache, so use it before the next call, which may insert an
    // entry and move the others.
    return it->first;
}

} // namespace

void MarkPainter::paint(QPainter& p, const QSizeF& size) const {
    const double s = std::min(size.width(), size.height());
    if (s <= 0)
        return;
    const bool small = isSmall(s);
    const double w = glyphStroke(s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the square in a box that is not square: 200 by 100 gives s = 100 and a shift of 50
    // to the right.
    p.translate((size.width() - s) / 2, (size.height() - s) / 2);
    // From here on coordinates and pen widths are in hundredths of the mark's side, including the
    // values from glyphStroke() and archStroke().
    p.scale(s / 100, s / 100);

    if (_vessel != OvVessel::none) {
        const Glyph g = glyphOf(_vessel);
        // The tint is filled first, without a pen, so the outline stroked over it keeps its full
        // width.
        p.setPen(Qt::NoPen);
        p.setBrush(c(markTint));
        p.drawPath(g.outline);
        const QRectF bounds = g.outline.boundingRect();
        QBrush stroke;
        if (small) {
            stroke = c(primary);
        } else {
            QLinearGradient grad(bounds.topLeft(), bounds.bottomLeft());
            grad.setColorAt(0, c(markPale));
            grad.setColorAt(0.5, c(primaryHover));
            grad.setColorAt(1, c(primaryDeep));
            stroke = grad;
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(stroke, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(g.outline);
        p.setPen(QPen(c(small ? primary : markDetail), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(g.details);
        if (_vessel == OvVessel::hub) {
            // The four nodes sit on the hub's circle at the diagonals, since 40 × cos 45° is about
            // 28.3 and 50 ± 28.3 gives 21.7 and 78.3. Each is a disk of 6.25 with one of 5 on top,
            // which leaves a rim of 1.25; at larger sizes the upper two are paler.
            const QPointF nodes[] = {{21.7, 21.7}, {78.3, 21.7}, {21.7, 78.3}, {78.3, 78.3}};
            p.setPen(Qt::NoPen);
            for (int i = 0; i < 4; ++i) {
                p.setBrush(c(markNode));
                p.drawEllipse(nodes[i], 6.25, 6.25);
                p.setBrush(c(small ? primary : (i < 2 ? markNodePale : primaryHover)));
                p.drawEllipse(nodes[i], 5, 5);
            }
        }
        // Stays in force until the final restore(), so the glow, arch and dot all shrink together.
        p.translate(g.innerOffset);
        p.scale(g.innerScale, g.innerScale);
    }

    if (hasGlow(s)) {
        // Drawn as a cached blurred image in device pixels of the current transform.
        const double unitToPixel = p.transform().m11() * p.device()->devicePixelRatioF();
        QPointF origin;
        const QImage& glow = glowImage(unitToPixel, &origin);
        p.save();
        p.translate(50, 62);
        // The image size is in device pixels, and dividing by unitToPixel turns it back into mark
        // units. The origin is relative to the disk's centre, so after the translate the glow is
        // centred on the dot at (50, 62).
        p.drawImage(QRectF(origin, QSizeF(glow.width(), glow.height()) / unitToPixel), glow);
        p.restore();
    }

    QPainterPath arch;
    arch.moveTo(27, 84);
    arch.lineTo(27, 48);
    // Half a turn clockwise from the left leg's top at (27, 48), over (50, 25), to (73, 48), where
    // the right leg goes down.
    arcAround(arch, {50, 48}, 23, 180, 180);
    arch.lineTo(73, 84);
    const QBrush archBrush = small ? QBrush(c(primary)) : QBrush(bodyGradient({27, 25}, {73, 84}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(archBrush, archStroke(s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arch);

    p.setPen(Qt::NoPen);
    p.setBrush(small ? QBrush(c(primary)) : QBrush(bodyGradient({42, 54}, {58, 70})));
    p.drawEllipse(QPointF(50, 62), 8, 8);
    p.restore();
}

QImage MarkPainter::render(OvVessel vessel, int size, double dpr) {
    // Allocated in device pixels; with the ratio set on the image, the painter still works in
    // logical units of the given size.
    QImage image(QSize(size, size) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    MarkPainter(vessel).paint(p, QSizeF(size, size));
    return image;
}

OrvikMark::OrvikMark(int size, OvVessel vessel, QWidget* parent) : QWidget(parent), _size(size), _painter(vessel) {
    setObjectName(QStringLiteral("orvikMark"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void OrvikMark::setVessel(OvVessel vessel) {
    const MarkPainter next(vessel);
    // An equivalent painter keeps the cached pixmap.
    if (!next.shouldRepaint(_painter))
        return;
    _painter = next;
    _cache = QPixmap();
    update();
}

void OrvikMark::setMarkSize(int size) {
    if (size == _size)
        return;
    _size = size;
    // Has to be dropped here, because paintEvent() checks the pixel ratio of the cached picture
    // but not its size.
    _cache = QPixmap();
    setFixedSize(size, size);
    update();
}

void OrvikMark::paintEvent(QPaintEvent*) {
    const double dpr = devicePixelRatioF();
    // A changed ratio, as when the window moves to another screen, redraws the mark at the new
    // resolution instead of stretching the old pixmap.
    if (_cache.isNull() || _cache.devicePixelRatio() != dpr) {
        QPixmap pixmap(QSize(_size, _size) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter cp(&pixmap);
        _painter.paint(cp, QSizeF(_size, _size));
        cp.end();
        _cache = pixmap;
        ++_paintCount;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, _cache);
}

} // namespace orvik
