/*
 * Runs the hub's start-up to its end in a temporary data folder and checks the window and the
 * controllers it leaves behind. A test may first write a settings file, then calls run() with
 * command-line arguments and reads the process-wide instances. The endpoints and the main window
 * outlive a test, so the fixture swaps the endpoints before the run, then restores them and
 * deletes the window afterwards.
 */
#include "app/hub_main.h"
#include "app/main_window.h"
#include "core/l10n/app_settings.h"
#include "core/status/status_controller.h"
#include "features/programs/programs.h"
#include "core/system/app_paths.h"
#include "core/system/endpoints.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        AppPaths::_resetForTests();
        // Start-up refreshes the catalog: keep that on loopback (a closed port).
        Endpoints e = saved;
        e.catalogBase = QStringLiteral("https://127.0.0.1:9/downloads/");
        Endpoints::setCurrent(e);
    }
    void TearDown() override {
        Endpoints::setCurrent(saved);
        // Deleted here so that the next test's start-up builds its own window.
        if (MainWindow::exists())
            delete &MainWindow::instance();
    }
    void run(QStringList args) { test::await(hubMain(std::move(args))); }
    test::TempDataDir dir; // LOCALAPPDATA for the run
    // Filled when the fixture is constructed, before SetUp() changes the current endpoints.
    Endpoints saved = Endpoints::current();
};

void expectOptionsApplied(const MainWindow& w) {
    EXPECT_EQ(w.windowTitle(), "Orvik Hub");
    EXPECT_EQ(w.size(), QSize(1280, 800));
    EXPECT_EQ(w.minimumSize(), QSize(960, 640));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor("#0A0004"));
}

TEST_F(StartUp, ShowsAndFocusesTheWindowWithItsOptions) {
    run({});
    ASSERT_TRUE(MainWindow::exists());
    const MainWindow& w = MainWindow::instance();
    expectOptionsApplied(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QFile::exists(dir.root() + "/OrvikHub"));
    // A start without a stored file leaves none behind.
    EXPECT_FALSE(QFile::exists(AppPaths::settingsFile()));
    // The status report sends the programs controller's version text.
    EXPECT_EQ(Programs::instance().versionText(), "1.0.1");
    // Asserted first because the next line calls it.
    ASSERT_TRUE(StatusController::instance().hubVersion);
    EXPECT_EQ(StatusController::instance().hubVersion(), "1.0.1");
}

TEST_F(StartUp, MinimizedAppliesTheOptionsButNeitherShowsNorFocuses) {
    run({"--other", "--minimized"});
    ASSERT_TRUE(MainWindow::exists());
    const MainWindow& w = MainWindow::instance();
    expectOptionsApplied(w);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(StartUp, TheFlagIsExactAndCaseSensitive) {
    EXPECT_TRUE(minimizedFlag({"a", "--minimized"}));
    // Other case, one dash, a value, a leading space and no dashes each have to miss.
    for (const char* s : {"--MINIMIZED", "-minimized", "--minimized=1", " --minimized", "minimized"})
        EXPECT_FALSE(minimizedFlag({QString::fromLatin1(s)})) << s;
    run({"-minimized"});
    EXPECT_TRUE(MainWindow::instance().isVisible());
}

TEST_F(StartUp, TheWindowCannotBeMadeSmallerThanItsMinimum) {
    run({});
    MainWindow& w = MainWindow::instance();
    // QWidget::resize() bounds the request by the minimum size, so 400 × 300 ends at 960 × 640 or
    // more.
    w.resize(400, 300);
    EXPECT_GE(w.width(), 960);
    EXPECT_GE(w.height(), 640);
}

TEST_F(StartUp, SettingsAreLoadedBeforeTheWindow) {
    QFile f(dir.root() + "/OrvikHub/settings.json");
    // QFile creates no missing folders, so OrvikHub must be there before the start.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"locale":"en","checkHours":2})");
    f.close();
    run({});
    EXPECT_EQ(AppSettings::instance().locale(), "en");
    EXPECT_EQ(AppSettings::instance().checkHours(), 2);
}

} // namespace
