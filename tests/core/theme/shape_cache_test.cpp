/*
 * Checks that drawRoundedBox(), which keeps drawn shapes in a cache, gives the pixels that
 * QPainter would give directly. The tests paint on identical small canvases and compare the
 * images, first against drawRoundedRect() and then between boxes that differ in fill or pen. The
 * cache lives outside the painter and the image, so a shape drawn on one canvas can serve the next
 * until dropShapeCache() empties it.
 */
#include "core/theme/shape_cache.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace orvik {
namespace {

// The ground is opaque and differs in each channel, so an error in blending a translucent fill or
// a soft edge shows up in the comparison.
QImage canvas() {
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x20, 0x08, 0x10));
    return image;
}

// Gives the largest gap in any one channel of any pixel, from 0 to 255. A single bad pixel counts
// in full and is not averaged away. Both images must have the same size.
int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

using PainterSetup = std::function<void(QPainter&)>;

// A cached box is the box drawn in place, on a first paint and from the cache, wherever it sits
// within a pixel; a painter it cannot serve from the cache still gets the box.
TEST(ShapeCache, DrawsWhatDrawingInPlaceDraws) {
    // Runs from 10.5 to 90.5, the left and right edges of the "gradient fill" box below. The
    // gradient is given in the painter's coordinates, not the box's, so a cached copy must keep it
    // lined up with the box.
    QLinearGradient across(QPointF(10.5, 0), QPointF(90.5, 0));
    across.setColorAt(0, QColor(0xE0, 0x3A, 0x6A));
    across.setColorAt(1, QColor(0x8A, 0x10, 0x3C));
    const struct Case {
        const char* name;
        QRectF box;
        double radius;
        QBrush fill;
        QPen pen;
        PainterSetup setup;
        // Two levels of 255 leave room for rounding when a shape is blended by way of an
        // intermediate image.
        int tolerance = 2;
    } cases[] = {
        {"fill and outline on half pixels", {10.5, 10.5, 80, 36}, 12, QColor(255, 255, 255, 20), QPen(QColor(255, 80, 120, 90), 1), {}},
        {"the same box on whole pixels", {10, 10, 80, 36}, 12, QColor(255, 255, 255, 20), QPen(QColor(255, 80, 120, 90), 1), {}},
        {"fill only, whole pixels", {4, 6, 60, 30}, 10, QColor(0x3A, 0x14, 0x22), Qt::NoPen, {}},
        {"quarter-pixel offset", {7.25, 9.75, 50.5, 20}, 6, QColor(0x44, 0x88, 0xCC, 200), QPen(Qt::white, 1.5), {}},
        {"gradient fill", {10.5, 20.5, 80, 28}, 14, across, QPen(QColor(255, 255, 255, 60), 1), {}},
        {"translated painter", {0.5, 0.5, 40, 24}, 8, QColor(0x80, 0x20, 0x40), QPen(Qt::black, 1),
         [](QPainter& p) { p.translate(33, 17); }},
        // Opacity applies to fill and outline together, not one after the other: a few levels
        // apart where they overlap.
        {"half opacity", {10.5, 10.5, 80, 36}, 12, QColor(0x80, 0x20, 0x40), QPen(QColor(0xFF, 0x60, 0x90), 1),
         [](QPainter& p) { p.setOpacity(0.5); }, 24},
        {"scaled painter, drawn in place", {5, 5, 40, 20}, 6, QColor(0x80, 0x20, 0x40), QPen(Qt::white, 1),
         [](QPainter& p) { p.scale(1.5, 1.5); }},
    };
    for (const Case& c : cases) {
        QImage direct = canvas();
        {
            // The inner block ends the painter before the image is read.
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            if (c.setup)
                c.setup(p);
            p.setPen(c.pen);
            p.setBrush(c.fill);
            p.drawRoundedRect(c.box, c.radius, c.radius);
        }
        // The same box is drawn twice on fresh canvases: the first round may have to fill the
        // cache, the second can be served from it. Both must match the direct drawing.
        for (int round = 0; round < 2; ++round) {
            QImage cached = canvas();
            QPainter p(&cached);
            p.setRenderHint(QPainter::Antialiasing);
            if (c.setup)
                c.setup(p);
            drawRoundedBox(p, c.box, c.radius, c.fill, c.pen);
            // Ended by hand, since the painter is still in scope when its image is compared.
            p.end();
            EXPECT_LE(maxDifference(direct, cached), c.tolerance)
                << c.name << (round ? " (from the cache)" : " (first paint)");
        }
    }
}

// Everything the pixels depend on is in the key: the same box in another colour, outline or
// gradient is not served the first one's pixels.
TEST(ShapeCache, AnotherColourOutlineOrGradientIsAnotherShape) {
    const QRectF box(10.5, 10.5, 60, 30);
    auto draw = [&](const QBrush& fill, const QPen& pen) {
        QImage image = canvas();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawRoundedBox(p, box, 10, fill, pen);
        return image;
    };
    // Both gradients have the same line and the same first stop and differ only in the last
    // colour, so a key made of the geometry alone would mix them up.
    QLinearGradient one(QPointF(10.5, 0), QPointF(70.5, 0)), other(QPointF(10.5, 0), QPointF(70.5, 0));
    one.setColorAt(0, Qt::red);
    one.setColorAt(1, Qt::blue);
    other.setColorAt(0, Qt::red);
    other.setColorAt(1, Qt::green);
    const QImage red = draw(QColor(Qt::red), Qt::NoPen);
    EXPECT_NE(draw(QColor(Qt::blue), Qt::NoPen), red);
    EXPECT_NE(draw(QColor(Qt::red), QPen(Qt::white, 1)), red);
    // Same box, fill and pen colour; only the pen width differs.
    EXPECT_NE(draw(QColor(Qt::red), QPen(Qt::white, 2)), draw(QColor(Qt::red), QPen(Qt::white, 1)));
    EXPECT_NE(draw(one, Qt::NoPen), draw(other, Qt::NoPen));
    // Red must still come back unchanged after the other shapes have been drawn.
    EXPECT_EQ(draw(QColor(Qt::red), Qt::NoPen), red);
    // With the cache emptied the box is drawn anew, and it must equal the earlier image exactly,
    // without a tolerance.
    dropShapeCache();
    EXPECT_EQ(draw(QColor(Qt::red), Qt::NoPen), red);
}

} // namespace
} // namespace orvik
