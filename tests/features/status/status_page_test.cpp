/*
 * Checks the status page as a user meets it: the blocks shown in each state, layout by width,
 * texts in two languages, keyboard, screen reader names and live updates. A typical test fills the
 * fake API, opens a page, which starts a refresh, and calls settle() before it looks. Calls go
 * from the page through the controller to the fakes, and the results come back to the widgets
 * through the controller. With a delay set, a test can skip the wait and look at the page
 * mid-call. The controller's clock stands still until a test moves it, so times in the expected
 * texts are exact.
 */
#include "tests/features/status/status_fakes.h"

#include "core/l10n/app_settings.h"
#include "core/status/status_watch.h"
#include "core/theme/palette.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dot.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_text.h"
#include "features/common/hub_page.h"
#include "features/status/history_strip.h"
#include "features/status/network_section.h"
#include "features/status/past_incidents.h"
#include "features/status/services_table.h"
#include "features/status/status_page.h"
#include "tests/support/temp_data_dir.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>

using namespace orvik;
using namespace orvik::test;
using namespace std::chrono_literals;

namespace {

QString accessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

QString u(const char* s) { return QString::fromUtf8(s); }

// Holds one controller over the fakes and at most one open page. Time, network and probe speed are
// plain members that the controller's callbacks read when called, so a test can change them while
// the page is open. `api` stays the same object when fresh() makes a new controller, so its
// answers and call counts carry over.
class StatusPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so
        // whether TZ existed is kept apart. TearDown needs it to choose between restoring and
        // unsetting.
        _hadTz = qEnvironmentVariableIsSet("TZ");
        _oldTz = qgetenv("TZ");
        // POSIX counts the offset west of Greenwich, so MSK-3 is UTC+3. The C library takes up the
        // new value on tzset(), which is why that call follows each change.
        qputenv("TZ", "MSK-3");
        tzset();
        // The settings object is shared by the whole process, and the expected texts are Russian
        // unless a test switches, so the locale is set both here and in TearDown.
        AppSettings::instance().setLocale("ru");
        fresh();
        api.snapshot = snapshotOf({service("site", SvcState::ok), service("id", SvcState::ok)});
    }
    // A new controller wired to the fakes.
    void fresh() {
        // A page is built around one controller, so close it before calling this again.
        controller = std::make_unique<StatusController>();
        controller->api = &api;
        controller->clock = [this] { return now; };
        controller->hasNetwork = [this] { return answer(networkUp); };
        // Probes on even ports open; the fake takes its argument by value.
        controller->probeRunner = [this](Probe p) { return answerLater(p.port % 2 == 0, probeDelay); };
        controller->hubVersion = [] { return QStringLiteral("1.0.1"); };
    }
    void TearDown() override {
        // The page goes before the locale changes, so no open widget has to follow the switch, and
        // before the controller it was built on.
        page.reset();
        AppSettings::instance().setLocale("ru");
        if (_hadTz)
            qputenv("TZ", _oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    // Waits until nothing the page shows is still loading.
    void settle() {
        // Gives up after 3 seconds with a failed expectation, and the test goes on. The condition
        // asks the controller alone, so this also works when no page is open. Refresh, network
        // check and report are waited for together, because a finished check may go on to send a
        // report.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !controller->refreshing() && !controller->checking() &&
                                                     controller->reportState() != ReportState::sending; },
                                    3000));
        QApplication::processEvents();
    }

    // Showing the page starts a refresh, so the API fields must be set before this call. Pass
    // `wait` as false to look at the page while that refresh runs.
    StatusPage* open(int width = 1280, int height = 900, bool wait = true) {
        page = std::make_unique<StatusPage>(*controller, nullptr);
        page->resize(width, height);
        page->show();
        if (wait)
            settle();
        return page.get();
    }

    // Null when the table has no such service, which is how a test sees that a row is gone.
    ServiceRow* row(const QString& id) const {
        for (ServiceRow* r : page->servicesTable()->rows())
            if (r->serviceId() == id)
                return r;
        return nullptr;
    }

    QStringList rowIds() const {
        QStringList ids;
        for (ServiceRow* r : page->servicesTable()->rows())
            ids << r->serviceId();
        return ids;
    }

    test::TempDataDir data;
    FakeStatusApi api;
    std::unique_ptr<StatusController> controller;
    std::unique_ptr<StatusPage> page;
    QDateTime now = local(12, 21, 12, 0);
    bool networkUp = true;
    std::chrono::milliseconds probeDelay{0};

private:
    bool _hadTz = false;
    QByteArray _oldTz;
};

// ---- Structure by state ------------------------------------------------------------------

struct StateCase {
    const char* name;
    bool firstLoads;      // a first refresh succeeds before the page under test opens
    bool statusAnswers;   // the status call of the page's own refresh succeeds
    // What the controller hears from hasNetwork; it decides which of the two messages a failed
    // status call leads to.
    bool online;
    bool body;            // the snapshot blocks are shown
    const char* heading;  // the unavailable block's heading ("" = loading indicator)
    const char* warning;  // the stale-data line ("" = hidden)
};

// Each case gets its own controller, so no loaded snapshot is carried over. In the two "later"
// cases the controller first loads at 12:00, the clock moves to 12:05 and the page's own refresh
// fails. The warning then names 12:00, the time of the last good refresh by the controller's
// clock, not the snapshot's own check time of 11:58.
TEST_F(StatusPageTest, ShowsTheBlocksOfEachState) {
    const StateCase cases[] = {
        {"offline first", false, false, false, false, "Нет сети", ""},
        {"unavailable first", false, false, true, false, "Сервис состояния пока недоступен", ""},
        {"loaded", false, true, true, true, "", ""},
        {"later offline", true, false, false, true, "", "Нет сети. Показаны данные от 12:00."},
        {"later unavailable", true, false, true, true, "",
         "Сервис состояния не отвечает. Показаны данные от 12:00."},
    };
    for (const StateCase& k : cases) {
        SCOPED_TRACE(k.name);
        now = local(12, 21, 12, 0);
        fresh();
        const auto good = api.snapshot;
        networkUp = k.online;
        if (k.firstLoads) {
            QCoro::waitFor(controller->refresh());
            now = now.addSecs(300);
        }
        // Emptied after the first load, so the controller still holds good data when the page's
        // refresh fails. The end of the loop puts the saved snapshot back for the next case.
        if (!k.statusAnswers)
            api.snapshot.reset();
        open();
        EXPECT_EQ(page->body()->isVisible(), k.body);
        EXPECT_EQ(page->unavailableBlock()->isVisible(), !k.body);
        EXPECT_FALSE(pageBusy(page.get()));
        // Shown or not, nothing a user can act on or reach is nameless to assistive technology.
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // & binds tighter than &&, so this takes any OvControl whatever its focus policy, and
            // other widgets that Tab can reach. The scroll viewport is left out of the second
            // group.
            if (qobject_cast<OvControl*>(w) || (w->focusPolicy() & Qt::TabFocus && w != page->viewport())) {
                EXPECT_FALSE(accessibleName(w).isEmpty()) << w->metaObject()->className();
            }
        }
        if (!k.body) {
            EXPECT_FALSE(page->loading()->isVisible());
            EXPECT_TRUE(page->problemBox()->isVisible());
            EXPECT_EQ(page->problemHeading()->text(), u(k.heading));
            EXPECT_EQ(page->retryButton()->label(), u("Повторить"));
            EXPECT_FALSE(page->problemText()->text().isEmpty());
        } else {
            EXPECT_EQ(page->warningLine()->isVisible(), *k.warning != 0);
            if (*k.warning) {
                EXPECT_EQ(page->warningLine()->text(), u(k.warning));
            }
            EXPECT_TRUE(page->networkSection()->isVisible());
            EXPECT_TRUE(page->pastIncidents()->isVisible());
            EXPECT_TRUE(page->strip()->isVisible());
        }
        page.reset();
        api.snapshot = good;
    }
}

TEST_F(StatusPageTest, WhileTheFirstLoadRunsOnlyTheLoadingIndicatorShowsAndThePageIsBusy) {
    api.delay = 150ms;
    open(1280, 900, false);
    EXPECT_TRUE(page->pageBusy());
    EXPECT_TRUE(page->loading()->isVisible());
    EXPECT_EQ(page->loading()->label(), u("Проверяем состояние сервисов"));
    EXPECT_FALSE(page->problemBox()->isVisible());
    EXPECT_FALSE(page->body()->isVisible());
    EXPECT_GE(page->loading()->height(), 280);
    settle();
    EXPECT_FALSE(page->pageBusy());
    EXPECT_TRUE(page->body()->isVisible());
}

TEST_F(StatusPageTest, TryAgainLoadsAndKeepsTheKeyboardOnTheScreen) {
    api.snapshot.reset();
    networkUp = false;
    open();
    // The window is made active first, because hasFocus() at the end can be true only for a widget
    // in the active window.
    page->activateWindow();
    QApplication::setActiveWindow(page.get());
    page->retryButton()->setFocus(Qt::TabFocusReason);
    // networkUp stays false through the retry. The page still shows its data, so an answered
    // status call outweighs what hasNetwork says.
    api.snapshot = snapshotOf({service("site", SvcState::ok)});
    QTest::keyClick(page->retryButton(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(page->body()->isVisible());
    EXPECT_EQ(api.statusCalls, 2);
    // The retry button disappears with the unavailable block, and the focus it held must land on a
    // control that is still visible.
    EXPECT_TRUE(page->refreshButton()->hasFocus());
}

// ---- Lifecycle -----------------------------------------------------------------------------

TEST_F(StatusPageTest, EveryShowingRefreshesVisiblyAndTheMinuteTimerSilently) {
    // Loads before a page exists, so the page opens on data the controller already holds. The call
    // counts go from here: 1 for this, 2 after the showing, 3 after the timer.
    QCoro::waitFor(controller->refresh());
    ASSERT_EQ(api.statusCalls, 1);
    api.delay = 100ms;
    open(1280, 900, false);
    // Data is on screen at once; the refresh shows on the busy Refresh button.
    EXPECT_TRUE(page->body()->isVisible());
    EXPECT_TRUE(page->refreshButton()->busy());
    settle();
    EXPECT_EQ(api.statusCalls, 2);
    EXPECT_FALSE(page->refreshButton()->busy());

    QTimer* timer = page->silentTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);
    bool busySeen = false;
    // Connected after the visible refresh has ended, so it records the busy state of the silent
    // one alone. During that one refreshing() is true while busy() must stay false.
    QObject::connect(controller.get(), &StatusController::changed, [&] { busySeen |= controller->busy(); });
    // Fires the timer by name instead of waiting a minute. The page's handler runs before this
    // returns, and with the 100 ms delay still set the refresh has not ended at the next line.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_TRUE(controller->refreshing());
    settle();
    EXPECT_EQ(api.statusCalls, 3);
    EXPECT_FALSE(busySeen);
    EXPECT_FALSE(page->refreshButton()->busy());
}

TEST_F(StatusPageTest, APageClosedDuringItsRefreshTakesItsTimerAlongAndNothingBreaks) {
    api.delay = 80ms;
    open(1280, 900, false);
    // QPointer turns null when the timer is destroyed, which shows that closing the page destroys
    // its timer too.
    QPointer<QTimer> timer = page->silentTimer();
    ASSERT_TRUE(controller->refreshing());
    page.reset();
    EXPECT_TRUE(timer.isNull());
    settle(); // the refresh ends and notifies with no page listening
    EXPECT_TRUE(controller->snapshot().has_value());

    open(); // the next showing refreshes again
    EXPECT_EQ(api.statusCalls, 2);
}

// ---- Layout --------------------------------------------------------------------------------

struct WidthCase {
    int width;
    bool phone;
    bool two;
    // Does not simply follow the window width. At 864 px the main column gets 760 - 340 - 48 = 372
    // px and the table is compact; at 863 px the columns are stacked, the content is 759 px wide
    // and the table shows its full header.
    bool compactTable;
};

TEST_F(StatusPageTest, ColumnsFollowTheContentWidth) {
    // Wide paddings are 48 + 56: two columns from 760 + 104 = 864 px.
    const WidthCase cases[] = {
        {1280, false, true, false}, {864, false, true, true}, {863, false, false, false},
        {720, false, false, false}, {719, true, false, true},  {400, true, false, true},
    };
    // One page goes through all the widths, so each step also tests changing the layout of a page
    // that is already open.
    open(1280);
    for (const WidthCase& k : cases) {
        SCOPED_TRACE(k.width);
        page->resize(k.width, 900);
        QApplication::processEvents();
        EXPECT_EQ(page->phone(), k.phone);
        EXPECT_EQ(page->twoColumns(), k.two);
        EXPECT_EQ(page->servicesTable()->compact(), k.compactTable);
        EXPECT_EQ(page->servicesTable()->header()->isVisible(), !k.compactTable);
        EXPECT_EQ(page->stripCaption()->isVisible(), !k.phone);
        QWidget* main = page->mainBlock();
        QWidget* side = page->sideColumn();
        if (k.two) {
            EXPECT_EQ(side->width(), 340);
            EXPECT_EQ(side->x() - (main->x() + main->width()), 48);
            EXPECT_EQ(side->y(), main->y());
        } else {
            EXPECT_EQ(side->x(), main->x());
            EXPECT_EQ(side->width(), main->width());
            EXPECT_EQ(side->y() - (main->y() + main->height()), k.phone ? 24 : 32);
        }
        // Mapped to the scrolled content, because x() alone is relative to the block's own parent.
        EXPECT_EQ(main->mapTo(page->widget(), QPoint()).x(), k.phone ? 20 : 48);
        EXPECT_EQ(page->headline()->role(), k.phone ? TextRole::headline : TextRole::display);
        EXPECT_EQ(page->strip()->height(), k.phone ? 20 : 28);
    }
}

// ---- Status line -------------------------------------------------------------------------

TEST_F(StatusPageTest, StatusLineJoinsTheSinceLineAndTheCheckTime) {
    struct Case {
        const char* name;
        QDateTime checkedAt;
        QList<Incident> active;
        const char* ru;
        const char* en;
    };
    // Check times are set relative to the fixed clock at 12:00. A time ahead of it reads as just
    // now and gives no negative count, and 61 seconds read as 1 minute. The open outage adds its
    // start, 11:05, in front.
    const Case cases[] = {
        {"ahead of the clock", now.addSecs(120), {}, "проверено только что", "checked just now"},
        {"three minutes ago", now.addSecs(-180), {}, "проверено 3 минуты назад", "checked 3 min ago"},
        {"open outage",
         now.addSecs(-61),
         {incident("a", "site", SvcState::down, local(12, 21, 11, 5))},
         "Сбой с 11:05 · проверено 1 минуту назад",
         "Incident since 11:05 · checked 1 min ago"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        api.snapshot = snapshotOf({service("site", SvcState::ok)}, k.active, k.checkedAt);
        open();
        EXPECT_EQ(page->statusLine()->text(), u(k.ru));
        // The text is read straight after the switch with no settle(): an open page rewrites it
        // inside setLocale().
        AppSettings::instance().setLocale("en");
        EXPECT_EQ(page->statusLine()->text(), u(k.en));
        AppSettings::instance().setLocale("ru");
        EXPECT_EQ(page->statusLine()->role(), TextRole::captionFigures);
        page.reset();
    }
}

TEST_F(StatusPageTest, VerdictColoursTheDotAndFillsTheHeadline) {
    // The site's server runs but the site does not open from Russia, which is worse than the slow
    // service and wins the headline. The slow one is then counted in the detail line as one more
    // service with trouble.
    api.snapshot = snapshotOf({service("site", SvcState::ok, SvcState::down), service("id", SvcState::slow)});
    open();
    EXPECT_EQ(page->headline()->text(), u("Сервис site не открывается из России"));
    EXPECT_EQ(page->detail()->text(), u("Сбой ещё у 1 сервиса."));
    EXPECT_EQ(page->stateDot()->color(), OvColor::c(OvColor::error));
    // Now the slow service is the worst one, and the page that is already open takes the new
    // verdict after a press on Refresh.
    api.snapshot = snapshotOf({service("site", SvcState::ok), service("id", SvcState::slow)});
    page->refreshButton()->activate();
    settle();
    EXPECT_EQ(page->headline()->text(), u("Сервис id отвечает медленно"));
    EXPECT_EQ(page->detail()->text(), u("Остальные сервисы работают."));
    EXPECT_EQ(page->stateDot()->color(), OvColor::c(OvColor::secondary));
    EXPECT_LE(page->headline()->width(), 640);
    EXPECT_LE(page->detail()->width(), 560);
}

// ---- History strip ---------------------------------------------------------------------------

TEST_F(StatusPageTest, StripShowsThirtyLocalDaysLookedUpByExactDate) {
    // Half an hour after local midnight the two calendars differ: counted in UTC the strip would
    // end on 20 December, while its last cell must be the 21st.
    controller->clock = [] { return QDateTime(QDate(2026, 12, 21), QTime(0, 30), Qt::LocalTime); }; // 21:30 UTC the day before
    api.days = QList<HistoryDay>{
        {"2026-11-22", SvcState::ok},   // the oldest cell
        {"2026-12-1", SvcState::down},  // not zero-padded: matches nothing
        {"2026-12-05", SvcState::blocked},
        {"2026-12-10", SvcState::down},
        {"2026-12-20", SvcState::ok},
        {"2026-12-20", SvcState::slow}, // a later entry wins
        {"2026-11-21", SvcState::down}, // outside the 30 days
    };
    open();
    const auto& cells = page->strip()->cells();
    ASSERT_EQ(cells.size(), 30);
    EXPECT_EQ(cells.first()->day().date, QDate(2026, 11, 22));
    EXPECT_EQ(cells.last()->day().date, QDate(2026, 12, 21));

    struct Cell {
        int index;
        QRgb color;
        const char* tip;
    };
    // Cells 0 to 8 are 22 to 30 November, so 1 December is cell 9, the 5th is cell 13 and the 20th
    // is cell 28. A blocked day reads as a day with an incident.
    const Cell expected[] = {
        {0, OvColor::stateOkHistory, "22 ноя: без сбоев"},
        {9, OvColor::stateNoDataHistory, "1 дек: нет данных"},
        {13, OvColor::error, "5 дек: был сбой"},
        {28, OvColor::secondary, "20 дек: были замедления"},
        {29, OvColor::stateNoDataHistory, "21 дек: нет данных"}, // today has no entry
    };
    for (const Cell& k : expected) {
        SCOPED_TRACE(k.tip);
        HistoryCell* cell = cells[k.index];
        EXPECT_EQ(cell->color(), OvColor::c(k.color));
        EXPECT_EQ(cell->toolTip(), u(k.tip));
        EXPECT_EQ(accessibleName(cell), u(k.tip));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(cell)->childCount(), 0);
    }
    // The counts add up to 4, not 30, since days without data are left out: 22 November is fine,
    // 20 December is slow by its later entry, and the 5th and 10th had incidents. 21 November is
    // outside the strip.
    EXPECT_EQ(accessibleName(page->strip()), u("30 дней: без сбоев 1, с замедлением 1, со сбоем 2"));
    AppSettings::instance().setLocale("en");
    EXPECT_EQ(accessibleName(page->strip()), u("30 days: 1 without incidents, 1 slow, 2 with incidents"));
    EXPECT_EQ(cells[13]->toolTip(), u("Dec 5: incident"));
    EXPECT_EQ(cells[29]->toolTip(), u("Dec 21: no data"));
}

TEST_F(StatusPageTest, StripCellsShareTheWidthWithEvenGaps) {
    for (const int width : {1280, 400}) {
        SCOPED_TRACE(width);
        open(width);
        const auto& cells = page->strip()->cells();
        const int gap = width < 720 ? 2 : 3;
        EXPECT_EQ(cells.first()->x(), 0);
        // right() is x + width - 1, the last pixel inside the cell. That is why 1 is taken off the
        // strip's width here and off the distance in the loop.
        EXPECT_EQ(cells.last()->geometry().right(), page->strip()->width() - 1);
        int narrowest = 1000, widest = 0;
        for (int i = 1; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i]->x() - cells[i - 1]->geometry().right() - 1, gap);
            narrowest = std::min(narrowest, cells[i]->width());
            widest = std::max(widest, cells[i]->width());
        }
        // The width left after the gaps need not divide evenly by 30, so some cells may be one
        // pixel wider than others, but no more.
        EXPECT_LE(widest - narrowest, 1);
        page.reset();
    }
}

TEST_F(StatusPageTest, StripIsOneTabStopWalkedWithTheArrowKeys) {
    open();
    page->activateWindow();
    QApplication::setActiveWindow(page.get());
    page->refreshButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const auto& cells = page->strip()->cells();
    EXPECT_EQ(QApplication::focusWidget(), cells.last()); // today first
    // From cell 29, two steps left end on cell 27.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), cells[27]);
    EXPECT_EQ(QToolTip::text(), cells[27]->toolTip()); // the focused day tells what it was
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), cells.first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left); // stays at the edge
    EXPECT_EQ(QApplication::focusWidget(), cells.first());
    // Tab leaves the strip in one step, to the network section's report switch.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->networkSection()->reportSwitch());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->networkSection()->checkButton());
    // A tap shows the day as hovering does.
    QTest::mouseClick(cells[5], Qt::LeftButton);
    EXPECT_EQ(QToolTip::text(), cells[5]->toolTip());
    // Moves the focus past the strip, so the way back takes two Shift+Tab steps: first the report
    // switch, then the strip. It is entered at cell 5 because the click above made that the last
    // visited day.
    page->networkSection()->checkButton()->setFocus(Qt::TabFocusReason);
    // Back into the strip lands on the day last visited.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), cells[5]);
}

// ---- Services table --------------------------------------------------------------------------

TEST_F(StatusPageTest, ServicesSortByCombinedStateStably) {
    api.snapshot = snapshotOf({
        service("a", SvcState::ok),
        service("b", SvcState::slow),
        service("c", SvcState::ok, SvcState::blocked),
        service("d", SvcState::unknown, std::nullopt),
        service("e", SvcState::down, SvcState::ok),
        service("f", SvcState::ok, SvcState::slow),
        service("g", SvcState::blocked, SvcState::ok), // its own server sees it blocked: combined blocked
    });
    open();
    EXPECT_EQ(rowIds(), QStringList({"e", "c", "g", "b", "f", "a", "d"}));
}

TEST_F(StatusPageTest, ServiceCellsShowStateLabelsAndReplyTimes) {
    struct Case {
        ServiceStatus service;
        const char* server;
        QRgb serverColor;
        bool russiaDot;
        QRgb russiaDotColor;
        const char* russia;
        QRgb russiaColor;
        const char* replyRu;
        const char* replyEn;
        QRgb replyColor;
    };
    // The reply times sit at the edges of the format: 999 stays in milliseconds, 1000 becomes 1.0
    // s and 2140 shows as 2.1 s. A missing latency reads as none. An unknown state from Russia
    // keeps its dot in a faint colour, while a service with no check from Russia has no dot.
    const Case cases[] = {
        {service("ok", SvcState::ok, SvcState::ok, 999), "работает", OvColor::onSurface, true, OvColor::ok,
         "открывается", OvColor::onSurface, "999 мс", "999 ms", OvColor::textMuted},
        {service("sec", SvcState::slow, SvcState::unknown, 1000), "медленно", OvColor::secondary, true,
         OvColor::textFaint, "нет данных", OvColor::textFaint, "1,0 с", "1.0 s", OvColor::textMuted},
        {service("none", SvcState::down, std::nullopt, std::nullopt), "не работает", OvColor::error, false, 0,
         "не проверяется", OvColor::textFaint, "нет", "none", OvColor::textFaint},
        {service("blk", SvcState::unknown, SvcState::blocked, 2140), "нет данных", OvColor::textFaint, true,
         OvColor::error, "заблокировано", OvColor::error, "2,1 с", "2.1 s", OvColor::textMuted},
    };
    QList<ServiceStatus> services;
    for (const Case& k : cases)
        services << k.service;
    api.snapshot = snapshotOf(services);
    open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.service.id.toStdString());
        // Looked up by id, since the table sorts by state and does not keep the order of the
        // cases.
        ServiceRow* r = row(k.service.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->serverText()->text(), u(k.server));
        EXPECT_EQ(r->serverText()->color(), OvColor::c(k.serverColor));
        EXPECT_EQ(r->russiaDot()->isVisible(), k.russiaDot);
        if (k.russiaDot) {
            EXPECT_EQ(r->russiaDot()->color(), OvColor::c(k.russiaDotColor));
        }
        EXPECT_EQ(r->russiaText()->text(), u(k.russia));
        EXPECT_EQ(r->russiaText()->color(), OvColor::c(k.russiaColor));
        EXPECT_EQ(r->replyText()->text(), u(k.replyRu));
        EXPECT_EQ(r->replyText()->color(), OvColor::c(k.replyColor));
        EXPECT_EQ(accessibleName(r), r->nameText()->text() + " — " + u(k.server) + " — " + u(k.russia) + " — " +
                                         u(k.replyRu));
    }
    // The language switch rewrites the same rows.
    ServiceRow* before = row("sec");
    AppSettings::instance().setLocale("en");
    EXPECT_EQ(row("sec"), before);
    for (const Case& k : cases)
        EXPECT_EQ(row(k.service.id)->replyText()->text(), u(k.replyEn));
    EXPECT_EQ(before->russiaText()->text(), u("no data"));
    EXPECT_EQ(accessibleName(before), u("Service sec — slow — no data — 1.0 s"));
}

TEST_F(StatusPageTest, CompactRowsShowTheCombinedState) {
    api.snapshot = snapshotOf({service("a", SvcState::ok, SvcState::blocked), service("b", SvcState::ok),
                               service("c", SvcState::unknown, std::nullopt)});
    // 400 px is in the phone range, so one label and one dot stand for both the server's state and
    // the one seen from Russia.
    open(400);
    struct Case {
        const char* id;
        const char* label;
        QRgb dot;
        QRgb text;
    };
    // The server of a runs, but it is blocked from Russia, so the combined state is blocked. That
    // colours the text as well as the dot, while the ok and unknown rows leave the text muted.
    const Case cases[] = {
        {"a", "блокировка", OvColor::error, OvColor::error},
        {"b", "работает", OvColor::ok, OvColor::textMuted},
        {"c", "нет данных", OvColor::textFaint, OvColor::textMuted},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        ServiceRow* r = row(k.id);
        EXPECT_TRUE(r->compactText()->isVisible());
        EXPECT_FALSE(r->serverText()->isVisible());
        EXPECT_FALSE(r->replyText()->isVisible());
        EXPECT_EQ(r->compactText()->text(), u(k.label));
        EXPECT_EQ(r->compactDot()->color(), OvColor::c(k.dot));
        EXPECT_EQ(r->compactText()->color(), OvColor::c(k.text));
    }
    EXPECT_FALSE(page->servicesTable()->header()->isVisible());
}

// ---- Past incidents ---------------------------------------------------------------------------

TEST_F(StatusPageTest, PastIncidentsShowAtMostThreeGroupsOpenFirst) {
    // Three ended incidents plus the open one, which comes from the snapshot and not from this
    // list, make four, one more than is shown. The open one goes first, then the newest, so p3 of
    // 18 December is dropped.
    api.recent = QList<Incident>{
        incident("p1", "site", SvcState::down, local(12, 20, 10, 0), local(12, 20, 10, 5)),
        incident("p2", "id", SvcState::slow, local(12, 19, 10, 0), local(12, 19, 10, 30)),
        incident("p3", "site", SvcState::blocked, local(12, 18, 10, 0), local(12, 18, 11, 0)),
    };
    api.snapshot = snapshotOf({service("site", SvcState::down)},
                              {incident("open", "site", SvcState::down, local(12, 21, 11, 40))});
    open();
    const auto rows = page->pastIncidents()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(page->pastIncidents()->noneText()->isVisible());
    EXPECT_EQ(rows[0]->whenText()->text(), u("сейчас"));
    EXPECT_EQ(rows[0]->whenText()->color(), OvColor::c(OvColor::error));
    EXPECT_EQ(rows[0]->lineText()->text(), u("Сервис site: нет ответа с 11:40"));
    EXPECT_EQ(rows[1]->whenText()->text(), u("20 дек"));
    EXPECT_EQ(rows[1]->whenText()->color(), OvColor::c(OvColor::textFaint));
    EXPECT_EQ(rows[2]->whenText()->text(), u("19 дек"));
    // The duration comes from the two ends, 10:00 and 10:05. An open incident has no end, so its
    // line names the start instead.
    EXPECT_EQ(accessibleName(rows[1]), u("20 дек: Сервис site: нет ответа, 5 минут"));
    EXPECT_GE(rows[0]->lineText()->x(), 64);

    // Nothing to tell.
    api.recent = QList<Incident>{};
    api.snapshot = snapshotOf({service("site", SvcState::ok)});
    // Refreshes the controller without touching the page, which must pick up the change and empty
    // its list by itself.
    QCoro::waitFor(controller->refresh());
    EXPECT_TRUE(page->pastIncidents()->rows().isEmpty());
    EXPECT_TRUE(page->pastIncidents()->noneText()->isVisible());
    EXPECT_EQ(page->pastIncidents()->noneText()->text(), u("Сбоев за последнее время не было."));
}

// ---- Network section -------------------------------------------------------------------------

TEST_F(StatusPageTest, NetworkCheckShowsOneLinePerServiceAndKeepsThemAfterAFailedCheck) {
    // Two services, three probes. The site's port 444 is even and opens. id has 9, which fails,
    // and 446, which opens: one failed probe is enough to show the service as not opening, and
    // both probes share a single line.
    api.probeList = QList<Probe>{probe("site", 444), probe("id", 9), probe("id", 446)};
    open();
    NetworkSection* net = page->networkSection();
    EXPECT_EQ(net->bodyText()->text(), u("Проверим с этого устройства, открываются ли сервисы Orvik."));
    EXPECT_EQ(net->checkButton()->label(), u("Проверить из моей сети"));
    EXPECT_FALSE(net->resultList()->isVisible());

    probeDelay = 100ms;
    net->checkButton()->activate();
    // The check starts inside activate(), so its busy state can be read here before the event loop
    // runs.
    EXPECT_TRUE(page->pageBusy());
    EXPECT_TRUE(net->checkButton()->busy());
    EXPECT_EQ(net->bodyText()->text(), u("Проверяем, открываются ли сервисы Orvik из вашей сети."));
    settle();
    const auto lines = net->resultLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(accessibleName(lines[0]), u("Сервис site — открывается"));
    EXPECT_EQ(accessibleName(lines[1]), u("Сервис id — не открывается"));
    EXPECT_EQ(lines[0]->dot()->color(), OvColor::c(OvColor::ok));
    EXPECT_EQ(lines[1]->dot()->color(), OvColor::c(OvColor::error));
    EXPECT_EQ(lines[1]->stateText()->color(), OvColor::c(OvColor::error));
    EXPECT_EQ(lines[0]->stateText()->color(), OvColor::c(OvColor::textMuted));
    // The advice combines two sources: the snapshot has id as working, and a probe from this
    // device failed, so the user's network is named as the cause.
    EXPECT_EQ(net->bodyText()->text(),
              u("Сервис id работает, но ваша сеть его не пропускает. Попробуйте мобильный интернет или другую сеть Wi-Fi."));
    EXPECT_EQ(net->checkButton()->label(), u("Проверить ещё раз"));

    // The probe list is gone: the text says so, the earlier lines stay.
    api.probeList.reset();
    // Holds back the failing probes() call, so the hidden list can be seen before the failure
    // arrives.
    api.delay = 60ms;
    QTest::keyClick(net->checkButton(), Qt::Key_Return);
    EXPECT_FALSE(net->resultList()->isVisible()); // hidden while the check runs
    settle();
    EXPECT_EQ(net->bodyText()->text(), u("Список проверок сейчас недоступен. Попробуйте позже."));
    // Compares pointers: the failed check leaves the very widgets of the earlier one in place.
    EXPECT_EQ(net->resultLines(), lines);
    EXPECT_TRUE(net->resultList()->isVisible());
    EXPECT_EQ(net->checkButton()->label(), u("Проверить ещё раз"));
    EXPECT_FALSE(net->checkButton()->busy());
}

TEST_F(StatusPageTest, ReportSwitchTogglesFromAnywhereOnItsRowAndSendsOnce) {
    api.probeList = QList<Probe>{probe("site", 443)};
    open();
    NetworkSection* net = page->networkSection();
    ReportSwitch* sw = net->reportSwitch();
    EXPECT_EQ(accessibleName(sw), u("Отправить анонимный отчёт"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sw)->role(), QAccessible::CheckBox);
    EXPECT_FALSE(net->reportStateText()->isVisible());

    // A click on the label's far end, then Space, then Enter.
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(sw->width() - 2, sw->height() / 2));
    settle();
    EXPECT_TRUE(controller->sendReport());
    EXPECT_TRUE(sw->value());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sw)->state().checked);
    QFile prefs(data.file("status_prefs.json"));
    // Read from the fixture's temporary folder. The bytes are compared as a whole, so another key
    // or different spacing in the file would fail here too.
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_EQ(prefs.readAll(), QByteArray(R"({"sendReport":true})"));
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_FALSE(sw->value());
    QTest::keyClick(sw, Qt::Key_Enter);
    EXPECT_TRUE(sw->value());
    EXPECT_TRUE(api.reports.isEmpty()); // nothing checked yet

    net->checkButton()->activate();
    settle();
    ASSERT_EQ(api.reports.size(), 1);
    EXPECT_EQ(api.reports[0], QList<NetResult>({{"site", false}})); // 443 is odd: closed
    EXPECT_TRUE(net->reportStateText()->isVisible());
    EXPECT_EQ(net->reportStateText()->text(), u("Отчёт отправлен, спасибо"));
    EXPECT_EQ(net->reportStateText()->color(), OvColor::c(OvColor::textMuted));

    // Off and on again in the same run sends nothing more.
    sw->activate();
    sw->activate();
    settle();
    EXPECT_EQ(api.reports.size(), 1);
    EXPECT_TRUE(controller->sendReport());

    // The next check is a new run and sends again. The fake records a report before refusing it,
    // so the count reaches 2 although this one fails.
    api.reportAccepted = false;
    net->checkButton()->activate();
    settle();
    EXPECT_EQ(api.reports.size(), 2);
    EXPECT_EQ(net->reportStateText()->text(), u("Отчёт не отправлен"));
    EXPECT_EQ(net->reportStateText()->color(), OvColor::c(OvColor::secondary));
}

// ---- Live updates -----------------------------------------------------------------------------

TEST_F(StatusPageTest, RefreshesAndWatchNotificationsUpdateTheSameWidgets) {
    QList<ServiceStatus> many;
    // Twelve rows in a window 500 px high make the page scroll, which the checks of the scroll
    // position need.
    for (int i = 0; i < 12; ++i)
        many << service(QString::number(i), SvcState::ok);
    api.snapshot = snapshotOf(many);
    api.probeList = QList<Probe>{probe("1", 2)};
    StatusWatch watch;
    // Built here by hand because open() passes no watch.
    page = std::make_unique<StatusPage>(*controller, &watch);
    page->resize(1280, 500);
    page->show();
    settle();
    page->networkSection()->checkButton()->activate();
    settle();

    page->activateWindow();
    QApplication::setActiveWindow(page.get());
    QWidget* content = page->widget();
    OvButton* check = page->networkSection()->checkButton();
    check->setFocus(Qt::TabFocusReason);
    QScrollBar* bar = page->verticalScrollBar();
    // With a shorter range setValue(200) would be clamped, and the later checks of the position
    // could not hold.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    // These widgets are remembered by pointer and compared after the refresh: an update must
    // change them in place, so that focus and scroll position survive.
    ServiceRow* kept = row("3");
    ResultLine* line = page->networkSection()->resultLines().value(0);
    HistoryCell* cell = page->strip()->cells().last();

    // One service breaks, one goes away, one is new.
    many[3].server = SvcState::down;
    many.removeAt(5);
    many << service("new", SvcState::ok);
    api.snapshot = snapshotOf(many);
    api.days = QList<HistoryDay>{{"2026-12-21", SvcState::down}};
    now = now.addSecs(120);
    QMetaObject::invokeMethod(page->silentTimer(), "timeout");
    settle();

    EXPECT_EQ(page->widget(), content);
    EXPECT_EQ(row("3"), kept);
    // Down sorts first, so the row of service 3 moves to the top, yet it stays the same widget.
    EXPECT_EQ(rowIds().first(), "3");
    EXPECT_EQ(kept->serverText()->text(), u("не работает"));
    EXPECT_EQ(row("5"), nullptr);
    EXPECT_NE(row("new"), nullptr);
    EXPECT_EQ(page->servicesTable()->rows().size(), 12);
    EXPECT_EQ(page->strip()->cells().last(), cell);
    EXPECT_EQ(cell->color(), OvColor::c(OvColor::error));
    EXPECT_EQ(page->networkSection()->resultLines().value(0), line);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_TRUE(check->hasFocus());

    // The watch's poll brings the relative time up to date, in place too.
    now = now.addSecs(600);
    emit watch.changed();
    // The clock has moved 120 + 600 seconds to 12:12, and the snapshot's check time is still the
    // default 11:58, which makes 14 minutes. The signal reaches the page directly, so no settle()
    // is needed.
    EXPECT_EQ(page->statusLine()->text(), u("проверено 14 минут назад"));
    EXPECT_EQ(row("3"), kept);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_TRUE(check->hasFocus());
}

// ---- Keyboard and screen readers --------------------------------------------------------------

TEST_F(StatusPageTest, EveryControlIsANamedTabStopThatSpaceAndEnterPress) {
    api.probeList = QList<Probe>{probe("site", 2)};
    open();
    page->activateWindow();
    QApplication::setActiveWindow(page.get());
    QList<QWidget*> chain;
    page->refreshButton()->setFocus(Qt::TabFocusReason);
    // Each round notes the focused widget and then presses Tab, so the list starts with Refresh.
    // The thirty cells of the strip take one place in it.
    for (int i = 0; i < 4; ++i) {
        chain << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    NetworkSection* net = page->networkSection();
    EXPECT_EQ(chain, QList<QWidget*>({page->refreshButton(), page->strip()->cells().last(), net->reportSwitch(),
                                      net->checkButton()}));
    EXPECT_EQ(accessibleName(page->refreshButton()), u("Обновить"));
    EXPECT_EQ(accessibleName(net->checkButton()), u("Проверить из моей сети"));

    // Counted from here because opening the page has already made a call.
    const int before = api.statusCalls;
    QTest::keyClick(page->refreshButton(), Qt::Key_Space);
    settle();
    EXPECT_EQ(api.statusCalls, before + 1);
    QTest::keyClick(net->checkButton(), Qt::Key_Return);
    settle();
    // Return pressed the button just as Space did: the single result line and the new label show
    // that a check ran.
    EXPECT_EQ(net->resultLines().size(), 1);
    EXPECT_EQ(accessibleName(net->checkButton()), u("Проверить ещё раз"));
}

} // namespace
