#include "app/hub_app.h"
#include "app/hub_main.h"
#include "app/hub_shell.h"
#include "app/main_window.h"
#include "app/root_view.h"
#include "core/state/hub_nav.h"
#include "core/system/app_paths.h"
#include "core/system/endpoints.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QWindow>
#include <QPointer>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// The root view exists only while the window is shown: nothing of the shell is built for a
// start in the tray, and hiding the window discards it with its pages.
class RootView : public ::testing::Test {
protected:
    void SetUp() override {
        AppPaths::_resetForTests();
        Endpoints e = saved;
        e.catalogBase = QStringLiteral("https://127.0.0.1:9/downloads/");
        e.statusApiBase = QStringLiteral("https://127.0.0.1:9/api/v1/");
        Endpoints::setCurrent(e);
        HubNav::instance().open(HubTab::programs);
    }
    void TearDown() override {
        Endpoints::setCurrent(saved);
        if (MainWindow::exists())
            delete &MainWindow::instance();
    }
    // Painted once the window system has exposed the window.
    static void paintNow(QWidget& w) {
        QElapsedTimer t;
        t.start();
        while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        w.repaint();
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static QList<HubShell*> shells() { return MainWindow::instance().findChildren<HubShell*>(); }
    test::TempDataDir dir;
    Endpoints saved = Endpoints::current();
};

// A shown start waits for its first frame before the tray and the network: the wait ends
// with the paint, and a widget that never paints holds it no longer than the timeout.
TEST(WidgetPainted, EndsWithTheFirstPaintOrTheTimeout) {
    struct Counting : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    Counting shown;
    shown.resize(200, 100);
    shown.show();
    QElapsedTimer t;
    t.start();
    test::await(widgetPainted(&shown, 5000));
    EXPECT_GE(shown.paints, 1);
    EXPECT_LT(t.elapsed(), 2500);

    Counting hidden;
    t.restart();
    test::await(widgetPainted(&hidden, 150));
    EXPECT_EQ(hidden.paints, 0);
    EXPECT_GE(t.elapsed(), 140);
}

TEST_F(RootView, AStartInTheTrayBuildsNoPageUntilTheWindowIsShown) {
    test::await(hubMain({"--minimized"}));
    MainWindow& w = MainWindow::instance();
    EXPECT_EQ(w.content(), nullptr);
    EXPECT_TRUE(shells().isEmpty());

    w.show();
    auto* app = qobject_cast<HubApp*>(w.content());
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->shell(), nullptr);
    EXPECT_NE(app->shell()->page(), nullptr);
    EXPECT_EQ(app->geometry(), w.rect());
}

TEST_F(RootView, HidingDiscardsTheViewAndShowingRebuildsItOnTheSameTab) {
    test::await(hubMain({}));
    MainWindow& w = MainWindow::instance();
    ASSERT_TRUE(w.isVisible());
    QPointer<QWidget> first = w.content();
    ASSERT_TRUE(first);
    HubNav::instance().open(HubTab::news);

    paintNow(w);
    ASSERT_NE(w.backingStore(), nullptr);
    EXPECT_EQ(w.backingStore()->size(), w.size());

    w.hide();
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(w.content(), nullptr);
    EXPECT_TRUE(shells().isEmpty());
    // Hidden, the window keeps no full-size pixels.
    EXPECT_EQ(w.backingStore()->size(), QSize(1, 1));

    w.show();
    auto* app = qobject_cast<HubApp*>(w.content());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->shell()->shownTab(), HubTab::news);
    paintNow(w);
    EXPECT_EQ(w.backingStore()->size(), w.size());
    // Shown again without a hide in between: the same view stays.
    w.show();
    EXPECT_EQ(w.content(), app);
}

} // namespace
