/*
 * Drives the hub's background part through a rig of fakes and checks what the user would notice:
 * toasts, the tray icon and menu, the window, the timer and the exit code. A test puts the
 * settings in place, calls rig.start with the installed versions and the first catalog, then
 * causes an event such as a finished refresh, a menu click or a close request. The results are
 * read from the rig's records, among them shown for toasts and exits for exit codes. AppSettings
 * and HubNav are reached through instance() and shared between tests, so a test that compares
 * texts sets the language itself.
 */
#include "tests/features/background/background_fakes.h"

#include "core/l10n/app_settings.h"
#include "core/state/hub_nav.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace orvik {
namespace {

using test::BackgroundRig;
using test::catalogOf;
using test::product;

// Equality lets EXPECT_EQ compare whole vectors, so the number and the order of the toasts count
// as well as their texts.
struct Toast {
    QString title;
    QString body;
    bool operator==(const Toast& o) const { return title == o.title && body == o.body; }
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Toast.
// A failed comparison then prints "title | body".
void PrintTo(const Toast& t, std::ostream* os) { *os << t.title.toStdString() << " | " << t.body.toStdString(); }

// One catalog check: the catalog it publishes, whether the window is in sight, and the
// toasts that must follow it.
struct Check {
    std::vector<CatalogProduct> catalog;
    bool visible;
    std::vector<Toast> toasts;
};

struct ToastCase {
    const char* name;
    const char* locale;
    bool autoUpdate;
    // Pairs of product id and installed version.
    std::vector<std::pair<QString, QString>> installed;
    std::vector<Check> checks;
};

const auto vpn2 = [] { return product("vpn", "2.0.0"); };
const auto notes15 = [] { return product("notes", "1.5.0"); };
const auto mail3admin = [] { return product("mail", "3.0.0", /*admin*/ true); };
const auto hub11 = [] { return product("hub", "1.1.0"); };

// One new version names the product and its version in the title; two give a count in the title
// and list the names in the body. The later checks of a case show what is remembered: after vpn
// 2.0.0 was announced, a catalog with vpn 2.0.0 and notes 1.5.0 yields a toast for notes alone.
// With automatic updates, vpn by itself shows nothing, but an admin product that stays behind
// brings a toast naming both.
std::vector<ToastCase> toastCases() {
    // Each listed product is older than its catalog entry below. The hub is not in the list, yet
    // hub 1.1.0 still counts as an update in the last case.
    const std::vector<std::pair<QString, QString>> old = {{"vpn", "1.0.0"}, {"notes", "1.0.0"}, {"mail", "1.0.0"}};
    return {
        {"OneFreshUpdate", "en", false, old, {{{vpn2()}, false, {{"Update available: Orvik vpn 2.0.0", "Open Orvik Hub to update."}}}}},
        {"OneFreshUpdateInRussian", "ru", false, old,
         {{{vpn2()}, false, {{"Доступно обновление Orvik vpn 2.0.0", "Откройте Orvik Hub, чтобы обновить."}}}}},
        {"TwoUpdatesThenTheSameCatalogAgain", "en", false, old,
         {{{vpn2(), notes15()}, false, {{"Updates available: 2", "Orvik vpn 2.0.0, Orvik notes 1.5.0"}}},
          {{vpn2(), notes15()}, false, {}}}},
        {"TwoUpdatesInRussianKeepTheEntries", "ru", false, old,
         {{{vpn2(), notes15()}, false, {{"Доступны обновления: 2", "Orvik vpn 2.0.0, Orvik notes 1.5.0"}}}}},
        {"SeenWhileVisibleIsNeverAnnouncedLater", "en", false, old,
         {{{vpn2()}, true, {}}, {{vpn2()}, false, {}}}},
        {"OnlyTheNewVersionOfALaterCheck", "en", false, old,
         {{{vpn2()}, false, {{"Update available: Orvik vpn 2.0.0", "Open Orvik Hub to update."}}},
          {{vpn2(), notes15()}, false, {{"Update available: Orvik notes 1.5.0", "Open Orvik Hub to update."}}}}},
        {"AutomaticUpdateThatLeavesNothingShowsNothing", "en", true, old, {{{vpn2()}, false, {}}}},
        {"AutomaticUpdateLeavesTheAdminOneAndAnnouncesBoth", "en", true, old,
         {{{vpn2(), mail3admin()}, false, {{"Updates available: 2", "Orvik vpn 2.0.0, Orvik mail 3.0.0"}}}}},
        {"NothingNewNothingShown", "en", false, {{"vpn", "2.0.0"}}, {{{vpn2()}, false, {}}}},
        {"TheHubsOwnUpdateIsNamedOrvikHub", "en", false, old,
         {{{vpn2(), hub11()}, false, {{"Updates available: 2", "Orvik vpn 2.0.0, Orvik Hub 1.1.0"}}}}},
    };
}

class ToastRules : public ::testing::TestWithParam<ToastCase> {};

TEST_P(ToastRules, EveryCheckEndsInTheRightToasts) {
    const ToastCase& c = GetParam();
    BackgroundRig rig;
    // Language and automatic updates are set before the start, so the background part begins with
    // the values of the case.
    AppSettings::instance().setLocale(QString::fromLatin1(c.locale));
    AppSettings::instance().setAutoUpdate(c.autoUpdate);
    // The start already gets the first check's catalog, and the loop publishes the same content
    // again. The toast is still expected after that first refresh, so the start must not use up
    // the news.
    rig.start(c.installed, c.checks.front().catalog);
    int n = 0;
    for (const Check& check : c.checks) {
        // Visibility has to be settled before the refresh, because it decides whether a new
        // version is announced or just counted as seen.
        check.visible ? rig.window.show() : rig.window.hide();
        // Drops the toasts of the previous check, so that an empty expectation really means
        // nothing new was shown.
        rig.shown->clear();
        rig.feed.publish(catalogOf(check.catalog)); // a new catalog object each time, as the service does
        // The toasts are read right after this call, so the whole after-check has to be finished
        // when it returns.
        rig.catalogService.refreshRuns();
        std::vector<Toast> got;
        for (const auto& s : *rig.shown)
            got.push_back({s.title, s.body});
        EXPECT_EQ(got, check.toasts) << "check " << n;
        ++n;
    }
}

// The name becomes part of the test's name, so each case needs a unique one made of ASCII letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Background, ToastRules, ::testing::ValuesIn(toastCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same signal reports every step of the catalog service, so the background part has to compare
// loading with its previous value and act just on the change from true to false.
TEST(HubBackground, OnlyTheEndOfARefreshStartsTheAfterCheck) {
    BackgroundRig rig;
    AppSettings::instance().setLocale("en");
    rig.start({{"vpn", "1.0.0"}}, {vpn2()});
    // Loading turning true, or a notification without a change, is no end of a refresh.
    rig.catalogService.loading = true;
    // The first signal carries the change to loading, the second carries no change; neither may
    // show a toast although vpn 2.0.0 is already waiting.
    emit rig.catalogService.changed();
    emit rig.catalogService.changed();
    EXPECT_TRUE(rig.shown->empty());
    rig.catalogService.loading = false;
    emit rig.catalogService.changed();
    ASSERT_EQ(rig.shown->size(), 1u);
    // Loading was false before this signal too, so the count stays at one.
    emit rig.catalogService.changed();
    EXPECT_EQ(rig.shown->size(), 1u);
}

// Replacing the hub ends its process, which must not happen under a user who is looking at the
// window. The visible pass installs vpn and leaves the hub alone; the hidden pass also calls
// installSelf:hub and exits.
TEST(HubBackground, AutomaticUpdatesTakeTheHubOnlyWhileHidden) {
    for (const bool visible : {true, false}) {
        BackgroundRig rig;
        AppSettings::instance().setAutoUpdate(true);
        rig.start({{"vpn", "1.0.0"}}, {vpn2(), hub11()});
        visible ? rig.window.show() : rig.window.hide();
        rig.catalogService.refreshRuns();
        EXPECT_TRUE(rig.installer->calls.contains("install:vpn"));
        // One comparison covers both passes: the call must be present when hidden and absent when
        // visible.
        EXPECT_EQ(rig.installer->calls.contains("installSelf:hub"), !visible) << visible;
        // The hub's own installer runs, then the hub exits through the background with code 0.
        EXPECT_EQ(rig.exits, visible ? std::vector<int>{} : std::vector<int>{0});
    }
}

TEST(HubBackground, WithoutANotificationServiceNothingIsShownAndTheRestWorks) {
    BackgroundRig rig({.notifierWorks = false});
    rig.start({{"vpn", "1.0.0"}}, {vpn2()});
    // The start has to succeed even so, and notifyReady is how the failure can be seen.
    EXPECT_FALSE(rig.background->notifyReady());
    rig.catalogService.refreshRuns();
    EXPECT_TRUE(rig.shown->empty());
    EXPECT_NE(rig.background->checkTimer(), nullptr);
    // vpn 1.0.0 against 2.0.0 is still counted, so finding updates does not depend on being able
    // to announce them.
    EXPECT_EQ(rig.programs.updateCount(), 1);
}

TEST(HubBackground, AFailingToastIsSwallowed) {
    BackgroundRig rig;
    rig.notifier->throwOnShow = true;
    rig.start({{"vpn", "1.0.0"}}, {vpn2()});
    EXPECT_NO_THROW(rig.catalogService.refreshRuns());
    // One toast that throws does not switch notifications off for the rest of the run.
    EXPECT_TRUE(rig.background->notifyReady());
}

TEST(HubBackground, AClickOnANotificationOpensTheAppsTab) {
    BackgroundRig rig;
    rig.start({}, {vpn2()});
    // Starts from another tab and a hidden window, so both expectations below need the click to
    // change something.
    HubNav::instance().open(HubTab::news);
    rig.window.hide();
    // The callback handed to the notifier during the start; an empty function would throw when
    // called.
    ASSERT_TRUE(*rig.activate);
    (*rig.activate)();
    EXPECT_EQ(HubNav::instance().tab(), HubTab::programs);
    EXPECT_TRUE(rig.window.isVisible());
}

TEST(HubBackground, TheStatusWatchsToastsGoThroughTheNotifier) {
    BackgroundRig rig;
    rig.start({}, {});
    // The start must have connected the watch to the notifier; without that the watch's messages
    // would go nowhere.
    ASSERT_TRUE(rig.watch.onNotify);
    rig.watch.onNotify("Orvik Hub", "Orvik VPN is down. We already know about it.");
    ASSERT_EQ(rig.shown->size(), 1u);
    EXPECT_EQ(rig.shown->front().body, "Orvik VPN is down. We already know about it.");
}

TEST(HubBackground, InitRunsOnceAndHooksTheExitForTheHubsUpdate) {
    BackgroundRig rig;
    rig.start({}, {});
    EXPECT_TRUE(rig.background->started());
    ASSERT_TRUE(rig.programs.onExitForUpdate);
    const QTimer* timer = rig.background->checkTimer();
    // A second init has to return without building anything again. The unchanged timer pointer
    // shows it, and a second timer would double the checks.
    test::await(rig.background->init(&rig.window));
    EXPECT_EQ(rig.background->checkTimer(), timer);
    // The hub's own update leaves by the same steps as a normal exit: the timer is gone and code 0
    // is reported once.
    test::await(rig.programs.onExitForUpdate());
    EXPECT_EQ(rig.exits, std::vector<int>{0});
    EXPECT_EQ(rig.background->checkTimer(), nullptr);
}

TEST(HubBackground, TheCheckIntervalFollowsTheSettingAndRestartsOnlyWhenItChanges) {
    using namespace std::chrono_literals;
    // One "hour" of 40 ms: 6 hours are 240 ms, 1 hour 40 ms.
    BackgroundRig rig({.hour = 40ms});
    // Set before the start, so the first timer is already built with 6 hours.
    AppSettings::instance().setCheckHours(6);
    rig.start({}, {});
    const QTimer* six = rig.background->checkTimer();
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->intervalAsDuration(), 240ms);
    EXPECT_TRUE(six->isActive());
    // Another setting leaves the running timer alone.
    AppSettings::instance().setLocale("en");
    // The same pointer means the countdown was not begun anew. Restarting on any setting would let
    // frequent changes push the check back again and again.
    EXPECT_EQ(rig.background->checkTimer(), six);

    // 100 ms is well below the 240 ms interval, so no check may have run yet; in particular, the
    // start itself does not refresh.
    QTest::qWait(100);
    EXPECT_EQ(rig.catalogService.refreshCalls, 0);
    AppSettings::instance().setCheckHours(1);
    // Fetched again, because a changed interval may bring a new timer and the old pointer must not
    // be used any more.
    const QTimer* one = rig.background->checkTimer();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->intervalAsDuration(), 40ms);
    // The first tick one (short) hour after the change, then every hour.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.catalogService.refreshCalls >= 2; }, 1000));
    // The wait ends as soon as the second tick is seen, about 80 ms after the change, so a higher
    // number would mean that ticks come too often.
    EXPECT_EQ(rig.catalogService.refreshCalls, 2);
}

// Without a tray icon a hidden window could not be brought back by the user, so the close request
// then minimises it and leaves it on the taskbar.
TEST(HubBackground, CloseHidesWhileATrayIsThereAndMinimisesWithoutOne) {
    for (const bool tray : {true, false}) {
        // Without a tray: the toolkit's own answer offscreen, where no tray host exists.
        BackgroundRig rig({.tray = tray, .system = !tray});
        rig.start({}, {});
        rig.window.show();
        EXPECT_EQ(rig.background->trayReady(), tray);
        // close() returns false when the close event was ignored, which holds in both passes; they
        // differ in what happens to the window instead.
        EXPECT_FALSE(rig.window.close()) << "the close request is refused";
        // Lets pending window events arrive before the state is read.
        QCoreApplication::processEvents();
        if (tray) {
            EXPECT_FALSE(rig.window.isVisible());
        } else {
            EXPECT_TRUE(rig.window.isMinimized());
        }
        EXPECT_TRUE(rig.exits.empty());
        // Back into view, on the same tab.
        HubNav::instance().open(HubTab::news);
        // Has to undo both hiding and minimising, and unlike a click on a notification it leaves
        // the tab as it is.
        rig.background->showWindow();
        EXPECT_TRUE(rig.window.isVisible());
        EXPECT_FALSE(rig.window.isMinimized());
        EXPECT_EQ(HubNav::instance().tab(), HubTab::news);
    }
}

TEST(HubBackground, ExitRemovesTheTrayLetsTheWindowCloseAndEndsWithZero) {
    BackgroundRig rig({.tray = true});
    rig.start({}, {});
    rig.window.show();
    ASSERT_NE(rig.background->tray(), nullptr);
    // The spy must exist before the exit, because the tray object is deleted by it.
    QSignalSpy destroyed(rig.background->tray(), &QObject::destroyed);
    rig.background->menuClicked("exit");
    // Already counted when menuClicked returns, so the icon is deleted at once and not left to a
    // later turn of the event loop.
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_EQ(rig.background->tray(), nullptr);
    EXPECT_FALSE(rig.window.isVisible());
    EXPECT_EQ(rig.background->checkTimer(), nullptr);
    EXPECT_EQ(rig.exits, std::vector<int>{0});
    // Closing is allowed again.
    rig.window.show();
    // While the hub runs the same call returns false; after the exit the refusal must be lifted,
    // or the window would hold up the shutdown.
    EXPECT_TRUE(rig.window.close());
}

TEST(HubBackground, SecondStartShowsTheWindowUnlessMinimized) {
    BackgroundRig rig;
    rig.start({}, {});
    rig.window.hide();
    // The arguments are those of the second process. With --minimized it wants no window, so the
    // running hub must not bring its own forward.
    rig.background->secondStart({"--minimized"});
    EXPECT_FALSE(rig.window.isVisible());
    rig.background->secondStart({});
    EXPECT_TRUE(rig.window.isVisible());
}

// Flattens the menu for comparison; a separator has no text of its own and becomes "---".
QStringList labels(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

TEST(TrayMenu, ItemsInOrderInTheCurrentLanguageWithTheUpdateCount) {
    BackgroundRig rig({.tray = true});
    AppSettings::instance().setLocale("ru");
    rig.start({{"vpn", "1.0.0"}}, {vpn2()});
    ASSERT_NE(rig.background->menu(), nullptr);
    // The keys do not depend on the language, and a separator has the empty key.
    EXPECT_EQ(rig.background->menuKeys(), (QStringList{"open", "check", "settings", "", "exit"}));
    EXPECT_EQ(labels(rig.background->menu()),
              (QStringList{"Открыть Orvik Hub", "Проверить обновления (1)", "Настройки", "---", "Выход"}));
    EXPECT_EQ(rig.background->tooltip(), "Orvik Hub: обновлений 1");
    EXPECT_EQ(rig.background->tray()->toolTip(), "Orvik Hub: обновлений 1");

    // The new language has to reach the menu and the tooltip at once, without a restart.
    AppSettings::instance().setLocale("en");
    EXPECT_EQ(labels(rig.background->menu()),
              (QStringList{"Open Orvik Hub", "Check for updates (1)", "Settings", "---", "Exit"}));
    EXPECT_EQ(rig.background->tooltip(), "Orvik Hub: 1 updates");

    // With vpn at 2.0.0 the scan finds no update left, so the "(1)" disappears instead of turning
    // into "(0)", and the tooltip is the bare name.
    rig.installer->setInstalled("vpn", "2.0.0");
    test::await(rig.programs.scan());
    EXPECT_EQ(labels(rig.background->menu()),
              (QStringList{"Open Orvik Hub", "Check for updates", "Settings", "---", "Exit"}));
    EXPECT_EQ(rig.background->tooltip(), "Orvik Hub");
}

TEST(TrayMenu, RebuiltOnlyWhenCountLanguageOrStatusLineChanged) {
    BackgroundRig rig({.tray = true});
    AppSettings::instance().setLocale("en");
    rig.start({{"vpn", "1.0.0"}}, {vpn2()});
    // A rebuild creates new actions, so the same first action shows that the menu was left alone.
    // Rebuilding without need could pull an open menu from under the user.
    const QAction* first = rig.background->menu()->actions().front();
    // Neither this signal nor the setting after it alters the count, the language or the status
    // line.
    emit rig.programs.changed();
    AppSettings::instance().setAutoUpdate(true);
    EXPECT_EQ(rig.background->menu()->actions().front(), first);

    // An open outage: the status line leads the menu and opens the Status tab.
    StatusSnapshot snap;
    snap.checkedAt = QDateTime::currentDateTimeUtc();
    // The two texts differ, so the label checked below also shows which of them is used in
    // English.
    snap.services = {ServiceStatus{"vpn", LocalText{"Orvik VPN", "Orvik VPN & Co"}, SvcState::down, {}, {}}};
    snap.active = {Incident{"i1", "vpn", SvcState::down, QDateTime::currentDateTimeUtc().addSecs(-3600), {}}};
    rig.statusApi.snapshot = snap;
    test::await(rig.watch.poll());
    EXPECT_EQ(rig.background->menuKeys(), (QStringList{"status", "", "open", "check", "settings", "", "exit"}));
    // '&' is shown as itself, not taken as a mnemonic.
    EXPECT_EQ(rig.background->menu()->actions().front()->text(), "Incident: Orvik VPN && Co");
    HubNav::instance().open(HubTab::programs);
    rig.window.hide();
    // Taken from the menu again, since the rebuild for the status line may have deleted the action
    // held in first.
    rig.background->menu()->actions().front()->trigger();
    EXPECT_EQ(HubNav::instance().tab(), HubTab::status);
    EXPECT_TRUE(rig.window.isVisible());
}

// "open" keeps the tab that was chosen before, while "check" and "settings" switch to their own;
// only "check" also starts a refresh.
TEST(TrayMenu, ItemsDispatchToTheirTabs) {
    struct Case {
        const char* key;
        HubTab tab;
        int refreshes;
    };
    for (const Case c : {Case{"open", HubTab::news, 0}, Case{"check", HubTab::programs, 1},
                         Case{"settings", HubTab::settings, 0}}) {
        // A new rig for each case, so refreshCalls counts from zero.
        BackgroundRig rig({.tray = true});
        rig.start({}, {});
        HubNav::instance().open(HubTab::news);
        rig.window.hide();
        // Finds the item by the key kept in its data, which works in any language.
        for (QAction* a : rig.background->menu()->actions())
            if (a->data().toString() == QLatin1String(c.key))
                a->trigger();
        EXPECT_EQ(HubNav::instance().tab(), c.tab) << c.key;
        EXPECT_TRUE(rig.window.isVisible()) << c.key;
        EXPECT_EQ(rig.catalogService.refreshCalls, c.refreshes) << c.key;
    }
}

TEST(TrayIcon, TheAssetIsCopiedToTheDataDirectoryAndALeftClickShowsTheWindow) {
    BackgroundRig rig({.tray = true});
    rig.start({}, {});
    QFile copy(rig.dir.file("tray.ico"));
    QFile asset(":/assets/tray.ico");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    // The copy must equal the embedded asset byte for byte.
    EXPECT_EQ(copy.readAll(), asset.readAll());
    EXPECT_FALSE(rig.background->tray()->icon().isNull());

    HubNav::instance().open(HubTab::status);
    rig.window.hide();
    // Context is the click that opens the menu and must not raise the window; Trigger is the plain
    // left click.
    emit rig.background->tray()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(rig.window.isVisible());
    emit rig.background->tray()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(rig.window.isVisible());
    EXPECT_EQ(HubNav::instance().tab(), HubTab::status);
}

TEST(TrayIcon, WithoutItsAssetTheTrayStillHasItsTooltipAndMenu) {
    // No resource exists under this path, so there is nothing to decode and nothing to copy; the
    // tray must come up all the same.
    BackgroundRig rig({.tray = true, .trayIconAsset = ":/assets/none.ico"});
    AppSettings::instance().setLocale("en");
    rig.start({}, {});
    ASSERT_TRUE(rig.background->trayReady());
    EXPECT_TRUE(rig.background->tray()->icon().isNull());
    EXPECT_FALSE(QFile::exists(rig.dir.file("tray.ico")));
    EXPECT_EQ(rig.background->tray()->toolTip(), "Orvik Hub");
    EXPECT_EQ(rig.background->menuKeys(), (QStringList{"open", "check", "settings", "", "exit"}));
}

} // namespace
} // namespace orvik
