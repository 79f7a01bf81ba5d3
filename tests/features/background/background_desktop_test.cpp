// Runs inside with_desktop.sh: the background with the toolkit's real tray (a
// StatusNotifierItem, since a watcher is on the bus) and the real notification service,
// read and clicked over the bus the way a desktop does.

#include "tests/features/background/background_fakes.h"
#include "tests/platform/linux/desktop_client.h"

#include "core/l10n/app_settings.h"
#include "core/state/hub_nav.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace orvik {
namespace {

using test::BackgroundRig;
using test::product;

// Starts the background with vpn installed at 1.0.0 and offered at 2.0.0, which gives one pending
// update: the "(1)" in the menu labels. The window starts out hidden, so a test can tell that a
// click brought it back.
class DesktopBackground : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.connected());
        // Drops what earlier tests sent, since the update test expects exactly one notification.
        desktop.clearNotifications();
        AppSettings::instance().setLocale("ru");
        rig.start({{"vpn", "1.0.0"}}, {product("vpn", "2.0.0")});
        rig.window.hide();
        // Registration goes over the bus and takes effect later, so the item is waited for before
        // its name is read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.items().isEmpty(); }, 5000)) << "no tray item registered";
        item = desktop.items().front();
    }
    // The settings object is shared by the whole process, and some tests switch it to English.
    void TearDown() override { AppSettings::instance().setLocale("ru"); }

    bool waitFor(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

    test::DesktopClient desktop;
    // The system option swaps the rig's fake notifier and tray check for the real ones; the
    // catalog service and the exit stay fake and are recorded.
    BackgroundRig rig{{.system = true}};
    QString item;
};

TEST_F(DesktopBackground, TheItemRegistersWithAnIconAndItsMenuInOrderInTheCurrentLanguage) {
    EXPECT_TRUE(rig.background->trayReady());
    EXPECT_EQ(desktop.items().size(), 1);
    // Served by this process.
    QDBusMessage pid = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    // Asks the bus which process owns the item's connection, to be sure that the icon under test
    // is not another program's.
    pid << test::DesktopClient::service(item);
    const QDBusMessage owner = desktop.call(pid);
    ASSERT_FALSE(owner.arguments().isEmpty()) << item.toStdString();
    EXPECT_EQ(owner.arguments().front().toLongLong(), QCoreApplication::applicationPid());
    const QDBusArgument pixmaps = desktop.itemProperty(item, "IconPixmap").value<QDBusArgument>();
    int sizes = 0;
    // The property is an array of width, height and pixel bytes, with four bytes per pixel: a 22
    // by 22 icon has 1936. Counting the entries keeps an empty array from passing.
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int w = 0, h = 0;
        QByteArray argb;
        pixmaps.beginStructure();
        pixmaps >> w >> h >> argb;
        pixmaps.endStructure();
        EXPECT_EQ(argb.size(), w * h * 4);
        ++sizes;
    }
    pixmaps.endArray();
    EXPECT_GT(sizes, 0) << "the item has no icon of its own";

    EXPECT_EQ(desktop.menuLabels(item),
              (QStringList{"Открыть Orvik Hub", "Проверить обновления (1)", "Настройки", "---", "Выход"}));
    AppSettings::instance().setLocale("en");
    // The new labels reach the menu some time after the language change, so the menu is read again
    // until they match.
    EXPECT_TRUE(waitFor([&] {
        return desktop.menuLabels(item) ==
               QStringList{"Open Orvik Hub", "Check for updates (1)", "Settings", "---", "Exit"};
    })) << desktop.menuLabels(item).join(" | ").toStdString();
}

TEST_F(DesktopBackground, AMenuClickOverTheBusDispatches) {
    // Starts on another tab, so that landing on settings can only be the work of the click.
    HubNav::instance().open(HubTab::news);
    ASSERT_TRUE(desktop.clickMenu(item, "Настройки"));
    EXPECT_TRUE(waitFor([&] { return rig.window.isVisible(); }));
    EXPECT_EQ(HubNav::instance().tab(), HubTab::settings);

    rig.window.hide();
    ASSERT_TRUE(desktop.clickMenu(item, "Проверить обновления (1)"));
    EXPECT_TRUE(waitFor([&] { return rig.catalogService.refreshCalls == 1; }));
    EXPECT_EQ(HubNav::instance().tab(), HubTab::programs);
    EXPECT_TRUE(rig.window.isVisible());
}

TEST_F(DesktopBackground, CloseHidesToTheTrayAndALeftClickBringsItBackOnTheSameTab) {
    HubNav::instance().open(HubTab::status);
    rig.window.show();
    // close() returns false because the window refuses the close event; it is hidden instead, and
    // no exit is recorded.
    EXPECT_FALSE(rig.window.close());
    EXPECT_TRUE(waitFor([&] { return !rig.window.isVisible(); }));
    EXPECT_FALSE(rig.window.isMinimized());
    EXPECT_TRUE(rig.exits.empty());
    EXPECT_EQ(desktop.items(), QStringList{item});

    ASSERT_TRUE(desktop.activate(item));
    EXPECT_TRUE(waitFor([&] { return rig.window.isVisible(); }));
    EXPECT_EQ(HubNav::instance().tab(), HubTab::status);
}

TEST_F(DesktopBackground, ExitRemovesTheItemAndEndsWithZero) {
    ASSERT_TRUE(desktop.clickMenu(item, "Выход"));
    // The rig records the exit code instead of ending the process. Comparing the whole list checks
    // that exit was asked for once, with 0.
    EXPECT_TRUE(waitFor([&] { return rig.exits == std::vector<int>{0}; }));
    EXPECT_TRUE(waitFor([&] { return desktop.items().isEmpty(); })) << desktop.items().join(",").toStdString();
}

TEST_F(DesktopBackground, AnUpdateWhileHiddenReachesTheNotificationServerAndItsClickOpensTheAppsTab) {
    ASSERT_TRUE(rig.background->notifyReady());
    AppSettings::instance().setLocale("en");
    // Plays a whole refresh, loading on and then off, while the window is hidden.
    rig.catalogService.refreshRuns();
    ASSERT_TRUE(waitFor([&] { return desktop.notifications().size() == 1; }));
    const QJsonObject n = desktop.notifications().at(0).toObject();
    EXPECT_EQ(n["appName"].toString(), "Orvik Hub");
    EXPECT_EQ(n["summary"].toString(), "Update available: Orvik vpn 2.0.0");
    EXPECT_EQ(n["body"].toString(), "Open Orvik Hub to update.");
    // Actions come as a flat list of key and label pairs, so the first entry is a key; "default"
    // is the one a click on the notification itself invokes.
    EXPECT_EQ(n["actions"].toArray().at(0).toString(), "default");

    HubNav::instance().open(HubTab::news);
    QCoreApplication::processEvents(); // the server's answer carries the id a click names
    desktop.invokeAction(uint(n["id"].toInt()), "default");
    EXPECT_TRUE(waitFor([&] { return rig.window.isVisible(); }));
    EXPECT_EQ(HubNav::instance().tab(), HubTab::programs);
}

} // namespace
} // namespace orvik
