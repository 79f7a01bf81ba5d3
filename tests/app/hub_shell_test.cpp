/*
 * Drives the hub's shell through the process-wide HubNav, OwnerSession and StatusWatch, and reads
 * back the page, the navigation bars and the window state that follow. A test changes one of these
 * objects or sends a key or click, lets queued events and deferred deletes run where the result
 * depends on them, and then compares widgets. Since the three objects outlive a test, the fixture
 * returns them to a known state. Two tests at the end do without the fixture: one lays a bottom
 * bar over a painted area, the other closes the main window inside a running event loop.
 */
#include "app/hub_app.h"
#include "app/hub_shell.h"
#include "app/main_window.h"
#include "app/nav_bar.h"
#include "app/title_bar.h"
#include "core/admin/owner_session.h"
#include "core/l10n/app_settings.h"
#include "core/state/hub_nav.h"
#include "core/status/status_watch.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// A status API that answers with the incidents a test sets.
class FakeStatusApi : public StatusApi {
public:
    // Copied into the snapshot at each status() call, so a change here reaches the watch only with
    // the next poll().
    QList<Incident> open;
    QCoro::Task<StatusSnapshot> status() override {
        StatusSnapshot s;
        s.checkedAt = QDateTime::currentDateTimeUtc();
        s.active = open;
        co_return s;
    }
    QCoro::Task<QList<HistoryDay>> history() override { co_return {}; }
    QCoro::Task<QList<Incident>> incidents() override { co_return {}; }
    QCoro::Task<QList<Probe>> probes() override { co_return {}; }
    QCoro::Task<> report(QString, QString, QList<NetResult>) override { co_return; }
};

// Started 3600 s ago, so the incident is already under way when the watch first sees it.
Incident incident(const char* id, SvcState kind) {
    Incident i;
    i.id = QString::fromLatin1(id);
    i.serviceId = QStringLiteral("mail");
    i.kind = kind;
    i.startedAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    return i;
}

// Read through the accessibility interface, so the tests compare the names a screen reader gets.
QString accessibleName(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

std::vector<QString> entryNames(NavBar* nav) {
    std::vector<QString> out;
    for (NavEntry* e : nav->entries())
        out.push_back(accessibleName(e));
    return out;
}

// processEvents() does not carry out deleteLater(), so the tests deliver those events themselves;
// the null receiver means every object. Without this a replaced page would still be alive when a
// test checks that it is gone.
void dropDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No desktop keyring for the owner session: it lives in memory only.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // Set before a test builds its shell, so the first page is Programs whatever tab an
        // earlier test left open.
        HubNav::instance().open(HubTab::programs);
        OwnerSession::instance().clear();
        StatusWatch::instance().api = &statusApi;
    }
    void TearDown() override {
        OwnerSession::instance().clear();
        // The order matters: the list is emptied and polled while the fake is still attached, so
        // the watch forgets the test's incidents. Only then is the pointer cleared, because the
        // fake is destroyed with the fixture.
        statusApi.open.clear();
        test::await(StatusWatch::instance().poll());
        StatusWatch::instance().api = nullptr;
        HubNav::instance().open(HubTab::programs);
        // Runs the deletes still queued by this test now, so that they do not fall into the next
        // one.
        dropDeferred();
    }
    // A shown shell as its own window, `width` × 800.
    std::unique_ptr<HubShell> shell(int width = 1280) {
        // Without a parent, so the caller's unique_ptr is the owner and the shell is gone before
        // TearDown() resets the shared state.
        auto s = std::make_unique<HubShell>();
        s->resize(width, 800);
        s->show();
        return s;
    }
    void signIn() {
        OwnerSession::instance().start(QStringLiteral("ohs_test"), QDateTime::currentDateTimeUtc().addSecs(3600),
                                       QStringLiteral("Owner"));
        // A failed ASSERT leaves only this helper; the calling test runs on, with the failure
        // recorded.
        ASSERT_TRUE(OwnerSession::instance().active());
    }

    test::TempDataDir data;
    FakeStatusApi statusApi;
};

TEST_F(ShellTest, OpeningTheCurrentTabNotifiesNothingAndKeepsThePage) {
    auto s = shell();
    // The QPointer becomes null when the page dies, so the comparison at the end also catches a
    // page that was destroyed and rebuilt.
    QPointer<QWidget> page = s->page();
    ASSERT_TRUE(page);
    QSignalSpy navSpy(&HubNav::instance(), &HubNav::changed);
    QSignalSpy pageSpy(s.get(), &HubShell::pageChanged);
    HubNav::instance().open(HubTab::programs);
    // Carries out a deletion that the call above might have queued, before the page is compared.
    dropDeferred();
    EXPECT_EQ(navSpy.count(), 0);
    EXPECT_EQ(pageSpy.count(), 0);
    EXPECT_EQ(s->page(), page.data());
}

TEST_F(ShellTest, BelowSevenHundredTwentyTheBottomBarReplacesTitleBarAndSideNavigation) {
    struct Case {
        int width;
        bool phone;
    };
    // 719 and 720 pin the boundary: 720 itself still gets the wide layout. 400 and 1280 are
    // ordinary widths on either side.
    for (const Case c : {Case{719, true}, Case{720, false}, Case{400, true}, Case{1280, false}}) {
        SCOPED_TRACE(c.width);
        auto s = shell(c.width);
        EXPECT_EQ(s->isPhone(), c.phone);
        EXPECT_EQ(s->titleBar()->isVisible(), !c.phone);
        EXPECT_EQ(s->sideNav()->isVisible(), !c.phone);
        EXPECT_EQ(s->bottomNav()->isVisible(), c.phone);
        // The page fills its parent, so the place within the shell has to be read from the
        // parent's geometry.
        const QRect page = s->page()->parentWidget()->geometry();
        if (c.phone) {
            // The page fills the window (short of the right edge's resize grip, so the page's
            // scroll bar stays whole); the bar floats over it, 14 px from the sides, 22 above the bottom.
            EXPECT_EQ(page, QRect(0, 0, c.width - 4, 800));
            // At a width of 400 this is x 14, y 706, 372 wide and 72 high.
            EXPECT_EQ(s->bottomNav()->geometry(), QRect(14, 800 - 22 - 72, c.width - 28, 72));
            for (NavEntry* e : s->bottomNav()->entries()) {
                // Four entries of 64 px take 256 px, which fits the 372 px bar of a 400 px window.
                EXPECT_EQ(e->size(), QSize(64, 72));
                EXPECT_TRUE(s->bottomNav()->rect().contains(e->geometry()));
            }
        } else {
            EXPECT_EQ(s->titleBar()->geometry(), QRect(0, 0, c.width, 40));
            EXPECT_EQ(s->sideNav()->geometry(), QRect(0, 40, 232, 760));
            // At 1280 the page is 1280 - 232 - 4 = 1044 px wide; its 760 px height is the window's
            // 800 less the 40 px title bar.
            EXPECT_EQ(page, QRect(232, 40, c.width - 232 - 4, 760));
            for (auto kind : {TitleButton::Kind::minimize, TitleButton::Kind::maximize, TitleButton::Kind::close})
                EXPECT_EQ(s->titleBar()->button(kind)->size(), QSize(46, 40));
            // QRect::right() is left + width - 1, so a button flush with the edge of a 1280 px
            // window ends at 1279.
            EXPECT_EQ(s->titleBar()->button(TitleButton::Kind::close)->geometry().right(), c.width - 1);
        }
        EXPECT_EQ(s->page()->geometry(), QRect(QPoint(), page.size()));
        // The right edge's grip lies beside the page, not over its scroll bar.
        for (auto* grip : s->findChildren<QWidget*>(QStringLiteral("resizeGrip")))
            if (grip->geometry().right() == c.width - 1 && grip->height() > 12) {
                // Grips of 12 px height or less are passed over by the condition above. In a 400
                // px window the page ends at column 395, so the tall grip has to start at 396 or
                // later.
                EXPECT_FALSE(grip->geometry().intersects(page));
            }
    }
}

TEST_F(ShellTest, ServerEntryExistsOnlyWhileTheOwnerIsSignedInAndIsSetApart) {
    auto s = shell();
    using Names = std::vector<QString>;
    EXPECT_EQ(entryNames(s->sideNav()), (Names{"Программы", "Состояние", "Новости", "Настройки"}));
    signIn();
    EXPECT_EQ(entryNames(s->sideNav()), (Names{"Программы", "Состояние", "Новости", "Сервер", "Настройки"}));
    // The bottom bar is hidden at this width, yet it has to gain the entry as well, since a resize
    // can bring it up at any time.
    EXPECT_EQ(entryNames(s->bottomNav()), entryNames(s->sideNav()));
    const int news = s->sideNav()->entry(HubTab::news)->geometry().bottom();
    const int server = s->sideNav()->entry(HubTab::server)->geometry().top();
    const int settings = s->sideNav()->entry(HubTab::settings)->geometry().top();
    const int server2 = s->sideNav()->entry(HubTab::server)->geometry().bottom();
    // The gap above Server is 16 px larger than the one below it: 5 px below would mean 21 above.
    // QRect::bottom() is one less than top + height, but that shift is in both differences and
    // cancels out.
    EXPECT_EQ(server - news, settings - server2 + 16);
    OwnerSession::instance().clear();
    // Checked with no event loop run in between, so the entry has to go during clear() itself;
    // entry() then gives null for the missing tab.
    EXPECT_EQ(s->sideNav()->entry(HubTab::server), nullptr);
}

TEST_F(ShellTest, SigningOutWhileServerIsShownShowsSettingsInTheSameFrame) {
    signIn();
    auto s = shell();
    HubNav::instance().open(HubTab::server);
    ASSERT_EQ(s->shownTab(), HubTab::server);
    QPointer<QWidget> serverPage = s->page();
    // Created after Server was opened, so the count holds only what signing out causes.
    QSignalSpy pageSpy(s.get(), &HubShell::pageChanged);

    OwnerSession::instance().clear();
    // This frame: Settings is shown and selected; the navigation state is not changed
    // while the shell builds.
    EXPECT_EQ(s->shownTab(), HubTab::settings);
    EXPECT_NE(s->page(), serverPage.data());
    EXPECT_TRUE(s->sideNav()->entry(HubTab::settings)->isSelected());
    // shownTab() is what the shell displays and tab() is the shared state; until the event loop
    // runs, the two differ.
    EXPECT_EQ(HubNav::instance().tab(), HubTab::server);
    // Right after it, the state catches up, without building Settings a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(HubNav::instance().tab(), HubTab::settings);
    EXPECT_EQ(pageSpy.count(), 1);
    // The old page may live on until its deferred delete is delivered, so the check for its end
    // has to come after this.
    dropDeferred();
    EXPECT_FALSE(serverPage);
}

TEST_F(ShellTest, ATabSwitchDestroysTheOldPageAndPlainNotificationsDoNot) {
    auto s = shell();
    QPointer<QWidget> apps = s->page();
    QSignalSpy destroyed(apps.data(), &QObject::destroyed);

    // Notifications that change no tab: the owner session, the status watch.
    signIn();
    OwnerSession::instance().clear();
    test::await(StatusWatch::instance().poll());
    // Emitted by hand so that the listeners run even if the poll found nothing new.
    emit StatusWatch::instance().changed();
    dropDeferred();
    EXPECT_EQ(destroyed.count(), 0);
    EXPECT_EQ(s->page(), apps.data());

    HubNav::instance().open(HubTab::status);
    EXPECT_NE(s->page(), apps.data());
    // The old page is hidden at once but destroyed later; this dereference relies on it still
    // being alive before dropDeferred().
    EXPECT_FALSE(apps->isVisible());
    dropDeferred();
    EXPECT_EQ(destroyed.count(), 1);

    // Coming back builds a fresh page.
    QPointer<QWidget> status = s->page();
    // Leaves Status and returns to it, so a page kept for reuse would show up as a QPointer that
    // is still set.
    HubNav::instance().open(HubTab::programs);
    HubNav::instance().open(HubTab::status);
    dropDeferred();
    EXPECT_FALSE(status);
    EXPECT_TRUE(s->page());
}

TEST_F(ShellTest, TheStatusDotFollowsTheWatch) {
    auto s = shell();
    NavEntry* status = s->sideNav()->entry(HubTab::status);
    QPointer<QWidget> page = s->page();
    EXPECT_FALSE(status->hasDot());
    // One incident of the kind slow is enough for the dot; a complete outage is not needed.
    statusApi.open = {incident("i1", SvcState::slow)};
    test::await(StatusWatch::instance().poll());
    EXPECT_TRUE(status->hasDot());
    // The bottom navigation has no dot.
    EXPECT_FALSE(s->bottomNav()->entry(HubTab::status)->hasDot());
    // A new owner entry keeps it on Status.
    signIn();
    // Looked up again rather than read through the pointer above, because signing in changes the
    // entry list and may replace the entries.
    EXPECT_TRUE(s->sideNav()->entry(HubTab::status)->hasDot());
    statusApi.open.clear();
    test::await(StatusWatch::instance().poll());
    EXPECT_FALSE(s->sideNav()->entry(HubTab::status)->hasDot());
    // Neither the polls nor the sign-in may rebuild the page that is shown.
    EXPECT_EQ(s->page(), page.data());
}

TEST_F(ShellTest, EntriesArePageTabsOrButtonsWithTheShownOneSelected) {
    auto s = shell();
    HubNav::instance().open(HubTab::news);
    for (NavBar* nav : {s->sideNav(), s->bottomNav()}) {
        for (NavEntry* e : nav->entries()) {
            SCOPED_TRACE(hubTabKey(e->tab()).toStdString());
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
            // The two bars differ in role: the side column reports page tabs, the bottom bar
            // buttons. The selected state follows the open tab in both, though only one bar is
            // visible.
            EXPECT_EQ(a->role(), nav == s->sideNav() ? QAccessible::PageTab : QAccessible::Button);
            EXPECT_EQ(a->state().selected, e->tab() == HubTab::news);
            EXPECT_TRUE(a->state().focusable);
            EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
    }
    // The bus's press opens the tab (queued, so the caller never waits for the page).
    QAccessibleInterface* settings = QAccessible::queryAccessibleInterface(s->sideNav()->entry(HubTab::settings));
    settings->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Still News, because doAction() returns before the tab changes; the switch comes with
    // processEvents() below.
    EXPECT_EQ(HubNav::instance().tab(), HubTab::news);
    QCoreApplication::processEvents();
    EXPECT_EQ(HubNav::instance().tab(), HubTab::settings);
}

TEST_F(ShellTest, SpaceAndEnterOpenAnEntrysTabAndArrowsMoveAlongTheNavigation) {
    auto s = shell();
    s->activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below mean nothing until
    // activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
    NavEntry* news = s->sideNav()->entry(HubTab::news);
    QTest::keyClick(news, Qt::Key_Space);
    EXPECT_EQ(HubNav::instance().tab(), HubTab::news);
    QTest::keyClick(s->sideNav()->entry(HubTab::status), Qt::Key_Return);
    EXPECT_EQ(HubNav::instance().tab(), HubTab::status);

    // Up and down in the side column, wrapping; the focus moves, the tab does not.
    NavEntry* apps = s->sideNav()->entry(HubTab::programs);
    apps->setFocus(Qt::TabFocusReason);
    // Programs is the first entry, so Up wraps to Settings, the last; Down from there wraps back.
    QTest::keyClick(apps, Qt::Key_Up);
    EXPECT_TRUE(s->sideNav()->entry(HubTab::settings)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(apps->hasFocus());
    QTest::keyClick(apps, Qt::Key_Down);
    EXPECT_TRUE(s->sideNav()->entry(HubTab::status)->hasFocus());
    // Status was opened by the Return key above, and none of the arrow presses has changed it.
    EXPECT_EQ(HubNav::instance().tab(), HubTab::status);
    // Left and right along the bottom bar.
    s->resize(400, 800);
    NavEntry* bottomApps = s->bottomNav()->entry(HubTab::programs);
    bottomApps->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bottomApps, Qt::Key_Right);
    EXPECT_TRUE(s->bottomNav()->entry(HubTab::status)->hasFocus());
}

TEST_F(ShellTest, TheHighlightMovesOverTwoHundredMilliseconds) {
    auto s = shell();
    NavEntry* apps = s->sideNav()->entry(HubTab::programs);
    NavEntry* news = s->sideNav()->entry(HubTab::news);
    EXPECT_EQ(apps->highlight(), 1.0);
    QElapsedTimer clock;
    // Started before the tab is opened, so the measured time cannot come out shorter than the
    // movement.
    clock.start();
    HubNav::instance().open(HubTab::news);
    // Straight after the switch neither entry may have jumped to its end value: News is still
    // below 1 and Programs still above 0.
    EXPECT_LT(news->highlight(), 1.0);
    EXPECT_GT(apps->highlight(), 0.0);
    // Timed by the clock, not by waits: a loaded machine may deliver the frames late.
    bool between = false;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Sampled on each round of the wait; one value strictly between 0 and 1 proves that the
        // highlight moves in steps.
        between |= news->highlight() > 0.0 && news->highlight() < 1.0;
        return news->highlight() == 1.0;
    }, 3000));
    // 190 instead of 200 leaves 10 ms for timer rounding.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_TRUE(between) << "no frame between the two states";
    EXPECT_EQ(apps->highlight(), 0.0);
}

TEST_F(ShellTest, DoubleClickOnTheTitleBarAndTheMaximiseButtonToggleMaximised) {
    auto s = shell();
    TitleBar* bar = s->titleBar();
    // y 20 is the middle of the 40 px bar, and x 300 lies well clear of the buttons at its right
    // end.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 20));
    // The window system may apply the new state later, so each toggle is waited for, up to a
    // second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s->isMaximized(); }, 1000));
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s->isMaximized(); }, 1000));
    TitleButton* maximize = bar->button(TitleButton::Kind::maximize);
    QTest::mouseClick(maximize, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s->isMaximized(); }, 1000));
    // The same button restores the window, and Space works on it like a click.
    QTest::keyClick(maximize, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s->isMaximized(); }, 1000));
}

TEST_F(ShellTest, ControlDigitsOpenTabsInDisplayOrderAndControlTabCycles) {
    auto s = shell();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
    // Gives the tab right after the key, without running the event loop, so a shortcut has to act
    // at once.
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QTest::keyClick(s.get(), key, mods);
        return HubNav::instance().tab();
    };
    EXPECT_EQ(press(Qt::Key_2), HubTab::status);
    EXPECT_EQ(press(Qt::Key_4), HubTab::settings);
    // With no fifth entry the key does nothing, and the tab stays on Settings from the press
    // before.
    EXPECT_EQ(press(Qt::Key_5), HubTab::settings); // four tabs only
    EXPECT_EQ(press(Qt::Key_Tab), HubTab::programs); // wraps
    // Qt reports Shift+Tab as Key_Backtab, so the backward shortcut has to be sent under that key.
    // From Programs it wraps to Settings.
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), HubTab::settings);
    signIn();
    // Digits count the entries as displayed: Server takes the fourth place once the owner is
    // signed in and pushes Settings to the fifth.
    EXPECT_EQ(press(Qt::Key_4), HubTab::server);
    EXPECT_EQ(press(Qt::Key_5), HubTab::settings);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), HubTab::server);
    EXPECT_EQ(press(Qt::Key_1), HubTab::programs);
}

TEST_F(ShellTest, ALanguageSwitchRelabelsEverythingAndOtherSettingsRebuildNothing) {
    HubApp app;
    app.resize(1280, 800);
    app.show();
    auto titleNames = [&] {
        std::vector<QString> out;
        for (auto kind : {TitleButton::Kind::minimize, TitleButton::Kind::maximize, TitleButton::Kind::close})
            out.push_back(accessibleName(app.shell()->titleBar()->button(kind)));
        return out;
    };
    using Names = std::vector<QString>;
    EXPECT_EQ(titleNames(), (Names{"Свернуть", "Развернуть", "Закрыть"}));
    QPointer<HubShell> ru = app.shell();
    QPointer<QWidget> page = ru->page();
    // A tab other than the starting one, so the check after the language switch can tell a kept
    // tab from a reset one.
    HubNav::instance().open(HubTab::news);

    AppSettings::instance().setAutoUpdate(true);
    AppSettings::instance().setCheckHours(3);
    dropDeferred();
    // Had either setting replaced the shell, the pointer would differ, or ru would be null after
    // the deferred deletes.
    EXPECT_EQ(app.shell(), ru.data());

    AppSettings::instance().setLocale(QStringLiteral("en"));
    // The new shell is in place as soon as setLocale() returns; the old one is only required to be
    // gone after dropDeferred().
    ASSERT_NE(app.shell(), ru.data());
    EXPECT_EQ(entryNames(app.shell()->sideNav()), (Names{"Apps", "Status", "News", "Settings"}));
    EXPECT_EQ(entryNames(app.shell()->bottomNav()), (Names{"Apps", "Status", "News", "Settings"}));
    EXPECT_EQ(titleNames(), (Names{"Minimize", "Maximize", "Close"}));
    // The tab stays; its page is built anew, in English.
    EXPECT_EQ(app.shell()->shownTab(), HubTab::news);
    EXPECT_EQ(accessibleName(app.shell()->page()), "News");
    EXPECT_TRUE(app.shell()->isVisible());
    dropDeferred();
    EXPECT_FALSE(ru);
}

// A plain area painted in one colour, standing for a page.
class Swatch : public QWidget {
public:
    using QWidget::QWidget;
    // Read while painting, so a new value shows only after a repaint.
    QColor color = Qt::red;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }
};

TEST(BottomBarGlass, ShowsThePageBeneathBlurredAndFollowsItsRepaints) {
    QWidget shell;
    shell.resize(400, 300);
    auto* page = new Swatch(&shell);
    page->setGeometry(shell.rect());
    // Created after the page, so as the later sibling it is stacked above it. The parent owns
    // both.
    auto* bar = new NavBar(NavEntry::Style::bottom, &shell);
    bar->setBackdropSource(page);
    bar->setGeometry(14, 200, 372, 72);
    shell.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->backdropCaptures() > 0; }, 1000));
    // Takes the backdrop anew at each call, so the wait below sees later captures too.
    const auto centre = [&] { return bar->backdrop().pixelColor(bar->backdrop().rect().center()); };
    // Bounds instead of exact values leave room for the effect to shift the pure red a little.
    EXPECT_GT(centre().red(), 200);
    EXPECT_LT(centre().blue(), 60);

    // The page repaints in another colour: the glass follows, once per burst.
    const int before = bar->backdropCaptures();
    page->color = Qt::blue;
    // update() and repaint() together make the burst: two requests that may cost only one capture.
    page->update();
    page->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre().blue() > 200; }, 1000));
    // Gives a surplus capture time to arrive before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(bar->backdropCaptures(), before + 1);
    // The bar's own repaints capture nothing.
    bar->repaint();
    QTest::qWait(50);
    EXPECT_EQ(bar->backdropCaptures(), before + 1);
}

TEST(MainWindowClose, EndsTheHubUnlessSomethingInterceptsTheClose) {
    MainWindow& w = MainWindow::instance();
    w.show();
    // A guard ends the loop with another code should the close not end it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(9); });
    guard.start(2000);
    // Run from inside the loop: a quit requested before exec() would have no effect on it.
    QTimer::singleShot(0, &w, [&] { w.close(); });
    // 0 comes from the close, 9 from the guard, so the code tells which of them ended the loop.
    EXPECT_EQ(QCoreApplication::exec(), 0);

    // The tray's way: a filter that turns the close into a hide.
    struct HideInstead : QObject {
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() != QEvent::Close)
                return false;
            // Hides the window and refuses the close; returning true then keeps the event from
            // reaching the window's own handler.
            static_cast<QWidget*>(o)->hide();
            e->ignore();
            return true;
        }
    } filter;
    w.show();
    w.installEventFilter(&filter);
    QTimer::singleShot(0, &w, [&] { w.close(); });
    // The guard may still be counting from the first part, and its exit with 9 would spoil the
    // result of the second loop.
    guard.stop();
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    later.start(150);
    // 7 comes only from the timer, so the loop was still running 150 ms after the refused close.
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_FALSE(w.isVisible());
    w.removeEventFilter(&filter);
    // The window is process-wide; deleting it lets a later test begin without one.
    delete &w;
}

} // namespace
