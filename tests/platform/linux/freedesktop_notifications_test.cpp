// Runs inside with_desktop.sh: the fake notification server is on the private session bus.

#include "platform/linux/freedesktop_notifications.h"
#include "tests/platform/linux/desktop_client.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Sends notifications through FreedesktopNotifications to the fake server, then uses DesktopClient
// to read what arrived or to send action signals back. Tests that send wait for the sent signal
// before looking at the record. The server's record, markup flag and bus name outlive a single
// test, so SetUp clears the record and the tests that change the other two put them back. PrintTo
// makes gtest show a QString as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orvik {
namespace {

class FreedesktopNotificationsTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body. Ids keep counting across tests,
    // which is why the tests compare ids with each other and not with fixed numbers.
    void SetUp() override {
        ASSERT_TRUE(desktop.connected());
        desktop.clearNotifications();
    }
    test::DesktopClient desktop;
};

TEST_F(FreedesktopNotificationsTest, SendsAsTheHubAndEachReplacesThePrevious) {
    FreedesktopNotifications n(QStringLiteral("Orvik Hub"), QStringLiteral("/tmp/orvik icon.png"));
    ASSERT_TRUE(n.available());
    // The spy has to exist before notify(), or an early signal would be missed.
    QSignalSpy sent(&n, &FreedesktopNotifications::sent);
    n.notify("Orvik Hub", "Orvik VPN is down. We already know about it.", "Open");
    // Waiting here means the first answer is in before the second notification goes out; the next
    // test covers the case without the wait.
    ASSERT_TRUE(sent.wait(3000));
    n.notify("Updates available: 2", "Orvik VPN 2.0.0, Orvik Notes <1.5.0> & more", "Open");
    ASSERT_TRUE(sent.wait(3000));

    const QJsonArray got = desktop.notifications();
    ASSERT_EQ(got.size(), 2);
    const QJsonObject first = got[0].toObject();
    const QJsonObject second = got[1].toObject();
    EXPECT_EQ(first["appName"].toString(), "Orvik Hub");
    // The icon path is sent as a file URL, with its space percent-encoded.
    EXPECT_EQ(first["appIcon"].toString(), "file:///tmp/orvik%20icon.png");
    EXPECT_EQ(first["summary"].toString(), "Orvik Hub");
    EXPECT_EQ(first["body"].toString(), "Orvik VPN is down. We already know about it.");
    // Actions travel as pairs of key and label: "default" is the key that comes back on a click,
    // "Open" is the text.
    EXPECT_EQ(first["actions"].toArray(), (QJsonArray{"default", "Open"}));
    EXPECT_EQ(first["replacesId"].toInt(), 0);
    EXPECT_EQ(first["desktopEntry"].toString(), "orvik-hub");
    // The second replaces the first, by the id the server gave it.
    EXPECT_EQ(second["replacesId"].toInt(), first["id"].toInt());
    // The fake server reuses the id of a replaced notification, so this is also the first one's
    // id.
    EXPECT_EQ(n.lastId(), uint(second["id"].toInt()));
    // Without markup support the body goes as it is.
    EXPECT_EQ(second["body"].toString(), "Orvik VPN 2.0.0, Orvik Notes <1.5.0> & more");
}

TEST_F(FreedesktopNotificationsTest, BackToBackNotificationsStillEachReplaceThePrevious) {
    FreedesktopNotifications n(QStringLiteral("Orvik Hub"), QString());
    ASSERT_TRUE(n.available());
    QSignalSpy sent(&n, &FreedesktopNotifications::sent);
    // Two outages in one poll: the second goes out before the first was answered.
    n.notify("Orvik Hub", "one", "Open");
    n.notify("Orvik Hub", "two", "Open");
    n.notify("Orvik Hub", "three", "Open");
    // Counts the signals instead of calling wait() three times, since one wait() may take in
    // several signals and the next would then time out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.count() == 3; }, 3000));
    const QJsonArray got = desktop.notifications();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].toObject()["body"].toString(), "one");
    EXPECT_EQ(got[2].toObject()["body"].toString(), "three");
    // Neither replacement was sent with 0, although notify() was called before any answer could be
    // handled.
    EXPECT_EQ(got[1].toObject()["replacesId"].toInt(), got[0].toObject()["id"].toInt());
    EXPECT_EQ(got[2].toObject()["replacesId"].toInt(), got[1].toObject()["id"].toInt());
}

TEST_F(FreedesktopNotificationsTest, AServerThatReadsMarkupGetsTheBodyEscaped) {
    // Set before the notifier exists, so it sees the capability whenever it asks. The flag lives
    // in the fake server's process and is reset below for the tests that follow.
    desktop.control("SetMarkup", {true});
    FreedesktopNotifications n(QStringLiteral("Orvik Hub"), QString());
    ASSERT_TRUE(n.available());
    QSignalSpy sent(&n, &FreedesktopNotifications::sent);
    n.notify("t", "<b>VPN</b> & Notes", "Open");
    ASSERT_TRUE(sent.wait(3000));
    desktop.control("SetMarkup", {false});
    const QJsonArray got = desktop.notifications();
    ASSERT_EQ(got.size(), 1);
    // Each special character is escaped exactly once: "<" gives "&lt;" and not "&amp;lt;".
    EXPECT_EQ(got[0].toObject()["body"].toString(), "&lt;b&gt;VPN&lt;/b&gt; &amp; Notes");
    EXPECT_EQ(got[0].toObject()["appIcon"].toString(), "");
}

TEST_F(FreedesktopNotificationsTest, OnlyTheServersDefaultActionOnTheLastNotificationActivates) {
    FreedesktopNotifications n(QStringLiteral("Orvik Hub"), QString());
    ASSERT_TRUE(n.available());
    QSignalSpy sent(&n, &FreedesktopNotifications::sent);
    QSignalSpy activated(&n, &FreedesktopNotifications::activated);
    n.notify("Orvik Hub", "body", "Open");
    ASSERT_TRUE(sent.wait(3000));
    const uint id = n.lastId();

    // For id 5 this is 105, an id the notifier was not given.
    desktop.invokeAction(id + 100, "default"); // somebody else's notification
    desktop.invokeAction(id, "other");         // another action
    // The same signal from a peer that is not the notification server.
    QDBusMessage forged = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                     "ActionInvoked");
    forged << id << QStringLiteral("default");
    // Sent over the test's own connection. Path, interface, member and arguments all match a real
    // click, so only the sender differs.
    desktop.bus().send(forged);
    // Something that must not happen cannot be waited for, so the three signals get a fixed time
    // to arrive.
    QTest::qWait(300);
    EXPECT_EQ(activated.count(), 0);

    desktop.invokeAction(id, "default");
    // Also shows that real signals do get through, so the zero above is not just a dead
    // connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, 3000));
}

TEST_F(FreedesktopNotificationsTest, NoServerNoService) {
    // True here means the name was given up.
    ASSERT_TRUE(desktop.setNotificationServer(false));
    FreedesktopNotifications n(QStringLiteral("Orvik Hub"), QString());
    EXPECT_FALSE(n.available());
    ASSERT_TRUE(desktop.setNotificationServer(true));
    // The same notifier must notice the server's return, so its answer cannot be fixed at
    // construction. The line above also restores the name for other tests.
    EXPECT_TRUE(n.available());
}

} // namespace
} // namespace orvik
