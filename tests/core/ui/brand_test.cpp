#include "core/theme/palette.h"
#include "core/ui/glass_panel.h"
#include "core/ui/obsidian_background.h"
#include "core/ui/orvik_mark.h"

#include <QApplication>
#include <QSet>

#include <gtest/gtest.h>

namespace orvik {
namespace {

// A point under the core, between the arch's legs: only the glow can reach it.
QPoint glowProbe(int size) { return QPoint(qRound(0.5 * size), qRound(0.77 * size)); }

// Flat marks use primary (and the dark node rims of the hub) only, so no pixel is paler
// than primary; the gradients of larger marks start at a pale rose.
int palest(const QImage& image) {
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                green = std::max(green, qGreen(image.pixel(x, y)));
    return green;
}

TEST(OrvikMark, SizeClassesOnRenderedPixels) {
    struct Case {
        int size;
        bool flat, glow;
        double glyph, arch;
    };
    const Case cases[] = {{20, true, false, 5, 12}, {24, false, false, 4, 12}, {32, false, false, 4, 12},
                          {40, false, false, 3, 10}, {48, false, true, 3, 10}, {56, false, true, 3, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(MarkPainter::glyphStroke(c.size), c.glyph);
        EXPECT_EQ(MarkPainter::archStroke(c.size), c.arch);
        const QImage bare = MarkPainter::render(OvVessel::none, c.size);
        const QPoint probe = glowProbe(c.size);
        EXPECT_EQ(bare.pixelColor(probe).alpha() > 0, c.glow);
        // Opaque pixels: one colour when flat, a gradient otherwise.
        QSet<QRgb> colours;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x)
                if (qAlpha(bare.pixel(x, y)) == 255)
                    colours.insert(bare.pixel(x, y));
        ASSERT_FALSE(colours.isEmpty());
        if (c.flat)
            EXPECT_EQ(colours, QSet<QRgb>{OvColor::primary});
        else
            EXPECT_GT(palest(bare), 120);
    }
}

TEST(OrvikMark, EveryVesselIsFlatWhenSmallAndGlowsWhenLarge) {
    const int primaryGreen = qGreen(OvColor::primary);
    // Vessel and the vertical inner offset that places the arch and core.
    const std::pair<OvVessel, double> vessels[] = {{OvVessel::hub, 18.1},  {OvVessel::mail, 21.5}, {OvVessel::vpn, 17.8},
                                                   {OvVessel::notes, 18.1}, {OvVessel::id, 21},    {OvVessel::tweak, 34}};
    // Alpha under the inner core (inner point (50, 77)), relative to the mark's size.
    auto underCore = [](const QImage& image, double offsetY) {
        const double s = image.width();
        return image.pixelColor(qRound(s * 0.5), qRound(s * (offsetY + 0.56 * 77) / 100)).alpha();
    };
    for (const auto& [v, offsetY] : vessels) {
        SCOPED_TRACE(static_cast<int>(v));
        EXPECT_LE(palest(MarkPainter::render(v, 20, 4.0)), primaryGreen + 2);
        const QImage big = MarkPainter::render(v, 56);
        EXPECT_GT(palest(big), 120);
        // Both show the glyph's 10 % tint there; only the 56 px one adds the glow.
        EXPECT_GT(underCore(big, offsetY), underCore(MarkPainter::render(v, 40), offsetY) + 20);
    }
}

TEST(OrvikMark, RepaintsOnlyWhenTheVesselChanges) {
    OrvikMark mark(40, OvVessel::vpn);
    mark.grab();
    EXPECT_EQ(mark.paintCount(), 1);
    mark.update();
    mark.grab();
    mark.setVessel(OvVessel::vpn);
    mark.grab();
    EXPECT_EQ(mark.paintCount(), 1);
    mark.setVessel(OvVessel::mail);
    mark.grab();
    EXPECT_EQ(mark.paintCount(), 2);
    EXPECT_EQ(mark.vessel(), OvVessel::mail);
}

TEST(OrvikMark, VesselOfProductIds) {
    const std::pair<const char*, OvVessel> cases[] = {
        {"hub", OvVessel::hub}, {"mail", OvVessel::mail}, {"vpn", OvVessel::vpn},   {"notes", OvVessel::notes},
        {"id", OvVessel::id},   {"tweak", OvVessel::tweak}, {"proxy", OvVessel::none}, {"", OvVessel::none},
        {"VPN", OvVessel::none}, {"none", OvVessel::none}};
    for (const auto& [id, vessel] : cases)
        EXPECT_EQ(vesselOf(QString::fromLatin1(id)), vessel) << id;
}

// A white block half under a glass panel: the captured backdrop must be blurred (a soft
// ramp instead of an edge), captured once, and captured again only after a move.
TEST(GlassPanel, BackdropIsBlurredAndCached) {
    ObsidianBackground window;
    window.resize(600, 400);
    auto* block = new QWidget(&window);
    block->setAutoFillBackground(true);
    QPalette pal = block->palette();
    pal.setColor(QPalette::Window, Qt::white);
    block->setPalette(pal);
    block->setGeometry(0, 0, 300, 400);
    auto* glass = new GlassPanel(new QWidget, &window);
    const QMargins m = GlassPanel::shadowMargins();
    glass->setGeometry(QRect(200, 100, 200, 200).marginsAdded(m));
    window.show();
    window.grab();
    window.grab();
    EXPECT_EQ(glass->backdropCaptures(), 1);
    EXPECT_EQ(window.layerPaintCount(), 1);

    const QImage& backdrop = glass->blurredBackdrop();
    ASSERT_EQ(backdrop.size(), QSize(200, 200));
    const int y = 100;
    const int left = qGray(backdrop.pixel(40, y)), edge = qGray(backdrop.pixel(100, y)), right = qGray(backdrop.pixel(160, y));
    EXPECT_GT(left, 200);
    EXPECT_LT(right, 60);
    EXPECT_GT(edge, right + 40);
    EXPECT_LT(edge, left - 40);
    int steepest = 0;
    for (int x = 1; x < backdrop.width(); ++x)
        steepest = std::max(steepest, std::abs(qGray(backdrop.pixel(x, y)) - qGray(backdrop.pixel(x - 1, y))));
    EXPECT_LT(steepest, 20) << "no sharp edge left";

    glass->move(glass->pos() + QPoint(10, 0));
    window.grab();
    EXPECT_EQ(glass->backdropCaptures(), 2);
    window.resize(640, 400);
    window.grab();
    EXPECT_EQ(window.layerPaintCount(), 2);
}

// The layer painted ahead on a worker is the one the first paint of its size would have
// made, and a background of another size paints its own instead of stretching it.
TEST(ObsidianBackground, APreparedLayerServesOnlyItsOwnSize) {
    const auto shot = [](QSize size) {
        ObsidianBackground w;
        w.resize(size);
        const QImage image = w.grab().toImage();
        return std::pair{image, w.layerPaintCount()};
    };
    const auto [reference, referencePaints] = shot({320, 200});
    ASSERT_EQ(referencePaints, 1);

    ObsidianBackground::prepareLayer({320, 200}, 1.0);
    const auto [fromWorker, paints] = shot({320, 200});
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(fromWorker, reference);

    ObsidianBackground::prepareLayer({640, 400}, 1.0);
    const auto [other, otherPaints] = shot({320, 200});
    EXPECT_EQ(otherPaints, 1);
    EXPECT_EQ(other, reference);
    // The mismatched one was dropped, not kept for later.
    const auto [big, bigPaints] = shot({640, 400});
    EXPECT_EQ(big.size(), QSize(640, 400));
    EXPECT_EQ(bigPaints, 1);
}

} // namespace
} // namespace orvik
