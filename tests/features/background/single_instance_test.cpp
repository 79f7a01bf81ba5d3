/*
 * Checks how one hub per data directory is kept: the first claim becomes primary and listens on a
 * local socket, where later starts hand over their arguments as one line of JSON. The tests act as
 * the peer with a plain QLocalSocket, so they can also send what a real second start would not.
 */
#include "features/background/single_instance.h"
#include "tests/support/temp_data_dir.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orvik {
namespace {

// What a peer on the socket gets for what it sends: the arguments of a well-formed
// hand-over reach the hub; anything else is dropped without a word.
struct Exchange {
    const char* name;
    QByteArray sent;
    bool accepted;
    QStringList args;
};

TEST(SingleInstance, ThePrimaryTakesOnlyWellFormedHandOvers) {
    // The last case is 70 KiB with no line end, so the hub has to give up on its own instead of
    // collecting input until a newline comes.
    const Exchange cases[] = {
        {"arguments", R"(["--minimized","x y"])" "\n", true, {"--minimized", "x y"}},
        {"none", "[]\n", true, {}},
        {"not JSON", "--minimized\n", false, {}},
        {"not an array", R"({"a":1})" "\n", false, {}},
        {"not all strings", R"(["a",1])" "\n", false, {}},
        {"too long", "[\"" + QByteArray(70 * 1024, 'a'), false, {}},
    };
    test::TempDataDir dir;
    SingleInstance hub(dir.dataDir());
    ASSERT_EQ(hub.claim({}), SingleInstance::Role::primary);
    for (const Exchange& c : cases) {
        // A new spy for each case, so its count covers this peer alone.
        QSignalSpy second(&hub, &SingleInstance::secondStart);
        QLocalSocket peer;
        peer.connectToServer(hub.serverName());
        ASSERT_TRUE(peer.waitForConnected(2000)) << c.name;
        peer.write(c.sent);
        QByteArray answer;
        // The wait runs the event loop, which serves the hub and the peer in the same thread. The
        // hub closes the connection in every case, accepted or not.
        const bool closed = QTest::qWaitFor(
            [&] {
                answer += peer.readAll();
                return peer.state() == QLocalSocket::UnconnectedState;
            },
            3000);
        // Picks up bytes that arrived together with the disconnect.
        answer += peer.readAll();
        EXPECT_TRUE(closed) << c.name;
        EXPECT_EQ(answer, c.accepted ? QByteArray("ok\n") : QByteArray()) << c.name;
        // Stops the test here on a wrong count, because front() below needs a recorded signal.
        ASSERT_EQ(second.count(), c.accepted ? 1 : 0) << c.name;
        if (c.accepted) {
            EXPECT_EQ(second.front().front().toStringList(), c.args) << c.name;
        }
    }
}

TEST(SingleInstance, AStaleSocketFileIsTakenOverByTheNextHub) {
    test::TempDataDir dir;
    QString name;
    {
        // The scope ends the first hub, so nobody listens under the name any more.
        SingleInstance first(dir.dataDir());
        ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
        name = first.serverName();
    }
    // What a killed hub leaves: a socket file nobody listens on.
    QFile stale(name);
    if (!name.startsWith(QLatin1Char('/')))
        GTEST_SKIP() << "named pipes leave no file";
    // Opening for writing creates an empty file at the socket's path, which is in the way of a new
    // listener.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance next(dir.dataDir());
    ASSERT_EQ(next.claim({}), SingleInstance::Role::primary);
    QLocalSocket peer;
    peer.connectToServer(next.serverName());
    // Being primary is not enough; a connection shows that the new hub really listens there.
    EXPECT_TRUE(peer.waitForConnected(2000));
}

} // namespace
} // namespace orvik
