/*
 * Talks to the loopback HTTP listener over real TCP sockets to check which request heads reach the
 * handler, when unfinished connections are cut and how idle ones are limited. The fixture starts a
 * listener with small limits and a handler that counts its calls and echoes method and target. A
 * coroutine client sends raw bytes and records the answer, the close and the time taken.
 */
#include "core/admin/loopback_listener.h"
#include "tests/support/await.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

struct Exchange {
    QByteArray answer;
    // Also true when no connection was made, so on its own it does not prove that a request was
    // received.
    bool closedByServer = false;
    qint64 elapsedMs = 0;
};

// Connects, sends raw bytes, and reads until the listener closes (or 3 s pass).
QCoro::Task<Exchange> sendRaw(quint16 port, QByteArray bytes) {
    QTcpSocket socket;
    QElapsedTimer t;
    t.start();
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The kernel completes the handshake; no event loop is needed for it.
    socket.waitForConnected(3000);
    if (!bytes.isEmpty())
        socket.write(bytes);
    Exchange e;
    QByteArray got;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { got += socket.readAll(); });
    // Waiting makes sense only while connected: if the connection was refused, no disconnected
    // signal would follow and the full 3 s would pass.
    if (socket.state() == QAbstractSocket::ConnectedState) {
        auto closing = qCoro(&socket, &QTcpSocket::disconnected, 3s);
        // The wait gives an empty optional when 3 s pass first, so has_value() tells a close by
        // the listener from a timeout.
        e.closedByServer = (co_await std::move(closing)).has_value();
    } else {
        e.closedByServer = true;
    }
    // Collects bytes that are still buffered after the last readyRead was handled.
    got += socket.readAll();
    e.answer = got;
    e.elapsedMs = t.elapsed();
    co_return e;
}

class LoopbackListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The limits are set before listen(), so they hold from the first connection on.
        listener.maxHeadBytes = 1024;
        listener.connectionTimeout = 300ms;
        listener.maxConnections = 4;
        ASSERT_TRUE(listener.listen());
    }
    // Declared before the listener whose handler increments it, so it is destroyed after that
    // listener.
    int handled = 0;
    LoopbackListener listener{[this](const QByteArray& method, const QByteArray& target) {
        ++handled;
        return LoopbackReply{200, "text/plain", method + ' ' + target};
    }};
};

TEST_F(LoopbackListenerTest, OnlyWellFormedHeadsReachTheHandler) {
    struct Case { const char* name; QByteArray bytes; bool handled; };
    // The binary case passes its length, 8, because a plain literal would end at the leading zero
    // byte. The target literal is split after \x7f since the letters "bac" would otherwise count
    // as hex digits. The huge head has no blank line, so its size must trigger the 400.
    const Case cases[] = {
        {"valid", "GET /callback?a=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true},
        {"garbage", "hello there\r\n\r\n", false},
        {"binary", QByteArray("\x00\x01\xff\xfe\r\n\r\n", 8), false},
        {"no version", "GET /callback\r\n\r\n", false},
        {"double space", "GET  /callback HTTP/1.1\r\n\r\n", false},
        {"control byte in target", "GET /call\x7f" "back HTTP/1.1\r\n\r\n", false},
        {"not HTTP/1", "GET /callback SPDY/3\r\n\r\n", false},
        {"huge head", "GET /callback HTTP/1.1\r\nX-Long: " + QByteArray(5000, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handled = 0;
        const Exchange e = test::await(sendRaw(listener.port(), c.bytes));
        EXPECT_TRUE(e.closedByServer);
        EXPECT_EQ(handled, c.handled ? 1 : 0);
        EXPECT_TRUE(e.answer.startsWith(c.handled ? "HTTP/1.1 200 " : "HTTP/1.1 400 ")) << e.answer.left(40).toStdString();
    }
    const Exchange e = test::await(sendRaw(listener.port(), "GET /x?y HTTP/1.0\r\n\r\n"));
    // The echoed body "GET /x?y" is 3 + 1 + 4 = 8 bytes long, which the Content-Length must state.
    // HTTP/1.0 is accepted as well.
    EXPECT_TRUE(e.answer.endsWith("\r\n\r\nGET /x?y"));
    EXPECT_TRUE(e.answer.contains("Content-Length: 8\r\n"));
}

TEST_F(LoopbackListenerTest, SlowClientsAreCutOffAtTheConnectionDeadline) {
    // One client sends nothing, the other a head without its closing blank line; neither ever
    // completes a request.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("GET /callback HTTP/1.1\r\nHost: x\r\n")}) {
        const Exchange e = test::await(sendRaw(listener.port(), bytes));
        EXPECT_TRUE(e.closedByServer);
        // The deadline is 300 ms. The lower bound leaves 50 ms for timer tolerance, and the upper
        // one stays below the client's own 3 s wait. The close comes without any answer, not with
        // a 400.
        EXPECT_GE(e.elapsedMs, 250);
        EXPECT_LT(e.elapsedMs, 2000);
        EXPECT_EQ(e.answer, "");
    }
    EXPECT_EQ(handled, 0);
}

TEST_F(LoopbackListenerTest, ManyIdleConnectionsDoNotBlockARealRequest) {
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    int dropped = 0;
    for (int i = 0; i < 12; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        QObject::connect(s.get(), &QTcpSocket::disconnected, [&dropped] { ++dropped; });
        s->connectToHost(QHostAddress::LocalHost, listener.port());
        ASSERT_TRUE(s->waitForConnected(3000));
        idle.push_back(std::move(s));
    }
    const Exchange e = test::await(sendRaw(listener.port(), "GET /callback HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(e.answer.startsWith("HTTP/1.1 200 "));
    // With 12 idle connections and a limit of 4, at least 8 must have been dropped; the real
    // request may push out more.
    EXPECT_GE(dropped, 12 - listener.maxConnections);

    listener.close();
    const Exchange after = test::await(sendRaw(listener.port(), "GET /callback HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(after.answer, "");
}

} // namespace
