/*
 * Draws rounded boxes by blending ready-made images instead of filling a path each time.
 * drawRoundedBox describes the shape in a text key; an empty key means it can't be cached and is
 * drawn directly, otherwise the image is looked up, or drawn and stored on a miss. The cache is
 * one static object used without a lock, so calls must not overlap between threads.
 */
#include "core/theme/shape_cache.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QtMath>

namespace orvik {
namespace {

// Keyed by everything the drawn pixels depend on; cost in KiB.
QCache<QString, QImage>& shapes() {
    // 4096 KiB, or 4 MiB. QCache owns the images and drops the least recently used ones when the
    // total would exceed this.
    static QCache<QString, QImage> cache(4 * 1024);
    return cache;
}

bool addBrush(QString& key, const QBrush& brush, const QPointF& origin) {
    switch (brush.style()) {
    case Qt::NoBrush: key += u'-'; return true;
    case Qt::SolidPattern: key += QString::number(brush.color().rgba(), 16); return true;
    case Qt::LinearGradientPattern: {
        const auto* g = static_cast<const QLinearGradient*>(brush.gradient());
        // None of these settings goes into the key, so two different fills would share one image
        // if they were let through.
        if (g->coordinateMode() != QGradient::LogicalMode || g->spread() != QGradient::PadSpread ||
            !brush.transform().isIdentity())
            return false;
        // Relative to the box: the same gradient on a box elsewhere is the same shape.
        const QPointF a = g->start() - origin, b = g->finalStop() - origin;
        key += QStringLiteral("lg%1,%2,%3,%4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
        for (const auto& [at, color] : g->stops())
            key += QStringLiteral(";%1:%2").arg(at).arg(color.rgba(), 0, 16);
        return true;
    }
    default: return false;
    }
}

} // namespace

void drawRoundedBox(QPainter& p, const QRectF& box, double radius, const QBrush& fill, const QPen& pen) {
    const QTransform t = p.deviceTransform();
    // The key records only a pen's colour, width and join, so dashed, patterned and cosmetic pens
    // are drawn directly.
    const bool plainPen = pen.style() == Qt::NoPen ||
                          (pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && !pen.isCosmetic());
    QString key;
    // The shape is drawn at its offset within a device pixel and blended at a whole pixel:
    // the same coverage as drawing it in place.
    const QPointF origin = t.map(box.topLeft());
    // Floor, not truncation, keeps the remainder in 0 to 1 for negative positions too: -0.25
    // splits into -1 and 0.75.
    const QPoint whole(qFloor(origin.x()), qFloor(origin.y()));
    const QPointF within = origin - QPointF(whole);
    if (t.type() <= QTransform::TxTranslate && plainPen && p.testRenderHint(QPainter::Antialiasing) &&
        p.compositionMode() == QPainter::CompositionMode_SourceOver && box.width() > 0 && box.height() > 0) {
        key = QStringLiteral("%1:%2:%3:%4:%5:").arg(box.width()).arg(box.height()).arg(within.x()).arg(within.y()).arg(radius);
        if (pen.style() == Qt::NoPen)
            key += u'-';
        else
            key += QStringLiteral("%1/%2/%3").arg(pen.color().rgba(), 0, 16).arg(pen.widthF()).arg(int(pen.joinStyle()));
        key += u':';
        if (!addBrush(key, fill, box.topLeft()))
            key.clear();
    }
    if (key.isEmpty()) {
        p.save();
        p.setPen(pen);
        p.setBrush(fill);
        p.drawRoundedRect(box, radius, radius);
        p.restore();
        return;
    }
    // Room for the half of the stroke outside the box, plus a pixel for soft edges. With pen width
    // 1 the margin is 2, so a 99 by 29 box at offset 0.5,0.5 needs a 104 by 34 image.
    const int margin = qCeil(pen.style() == Qt::NoPen ? 0 : pen.widthF() / 2) + 1;
    const QImage* shape = shapes().object(key);
    if (!shape) {
        auto* image = new QImage(qCeil(box.width() + within.x()) + 2 * margin, qCeil(box.height() + within.y()) + 2 * margin,
                                 QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
        QPainter q(image);
        q.setRenderHint(QPainter::Antialiasing);
        q.translate(margin + within.x() - box.left(), margin + within.y() - box.top());
        q.setPen(pen);
        q.setBrush(fill);
        q.drawRoundedRect(box, radius, radius);
        q.end();
        const qsizetype cost = std::max<qsizetype>(1, image->sizeInBytes() / 1024);
        // QCache deletes an object that costs more than its limit during insert, which would leave
        // the pointer used below dangling.
        if (cost > shapes().maxCost()) {
            // Larger than the whole cache: drawn once from the image, then let go.
            p.drawImage(t.inverted().map(QPointF(whole - QPoint(margin, margin))), *image);
            delete image;
            return;
        }
        shapes().insert(key, image, cost);
        shape = image;
    }
    // drawImage applies the painter's transform again, so the whole device pixel is first mapped
    // back through its inverse.
    p.drawImage(t.inverted().map(QPointF(whole - QPoint(margin, margin))), *shape);
}

void dropShapeCache() { shapes().clear(); }

} // namespace orvik
