/*
 * Lays out a PageFrame in a real window and measures the result in pixels: font size, margins and
 * the gaps between title, subtitle and first block. The tests show the window and run pending
 * events before they measure, because the layout sets the geometry of the children only then.
 */
#include "core/ui/ov_text.h"
#include "features/common/page_frame.h"

#include <QApplication>
#include <QLayout>

#include <gtest/gtest.h>

namespace orvik {
namespace {

// The title's distance from the page's first block, and the paddings, by window width.
TEST(PageFrame, PhoneAndWidePaddingsAndTitleSizes) {
    struct Case {
        int width;
        int titlePx;
        QMargins padding;
        int gapToChildren;
    };
    // 719 and 720 sit on either side of the switch from phone to wide layout, and 1280 shows that
    // the wide values stay the same further up.
    const Case cases[] = {{719, 26, QMargins(20, 28, 20, 120), 24},
                          {720, 32, QMargins(48, 8, 56, 32), 32},
                          {1280, 32, QMargins(48, 8, 56, 32), 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget window;
        window.resize(c.width, 800);
        auto* block = new QWidget;
        block->setFixedHeight(50);
        auto* page = new PageFrame(QStringLiteral("Статус"), QStringLiteral("Подзаголовок"), {block}, &window);
        // The window has no layout of its own, so the page is given its size by hand.
        page->resize(window.size());
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(page->titleText()->font().pixelSize(), c.titlePx);
        EXPECT_EQ(page->content()->layout()->contentsMargins(), c.padding);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a label at y 10
        // with height 20 has bottom 29, and the free space starts at 30.
        const int subtitleBottom = page->subtitleText()->geometry().bottom() + 1;
        EXPECT_EQ(page->subtitleText()->y() - (page->titleText()->geometry().bottom() + 1), 8);
        EXPECT_EQ(block->y() - subtitleBottom, c.gapToChildren);
        EXPECT_EQ(page->titleText()->x(), c.padding.left());
    }
}

TEST(PageFrame, NoSubtitleMeansNoGapAndNoLine) {
    QWidget window;
    window.resize(1280, 800);
    auto* block = new QWidget;
    block->setFixedHeight(50);
    auto* page = new PageFrame(QStringLiteral("Apps"), QString(), {block}, &window);
    page->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->subtitleText(), nullptr);
    EXPECT_EQ(block->y() - (page->titleText()->geometry().bottom() + 1), 32);
}

} // namespace
} // namespace orvik
