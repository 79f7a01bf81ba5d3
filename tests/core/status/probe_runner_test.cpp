/*
 * Runs the real network probes against loopback servers, with no fakes between the runner and the
 * sockets. The tests cover what counts as reachable, which certificates are accepted, how silent
 * peers are cut off and whether connections get closed. The last ones check name resolution and a
 * whole controller run that fetches its probe list over HTTPS. Trust lives in two process-wide
 * settings, the endpoints and the default TLS configuration, which the fixture saves before each
 * test and restores after it.
 */
#include "tests/core/status/print_qt.h"
#include "core/status/http_status_api.h"
#include "core/status/network_presence.h"
#include "core/status/probe_runner.h"
#include "core/status/status_controller.h"
#include "core/system/endpoints.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <iostream>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Without a path the probe carries nullopt, which the runner turns into a request for "/". The
// host comes last because nearly all callers keep the default.
Probe probe(bool https, int port, std::optional<QString> path = std::nullopt, QString host = "localhost") {
    return Probe{"svc", https, std::move(host), port, std::move(path)};
}

// Bound and never listening: connections are refused, and no other process can take the
// port while the tests run (a port bound and let go can be reused by a parallel test).
quint16 closedPort() {
    static QTcpSocket* held = [] {
        auto* s = new QTcpSocket;
        // Port 0 lets the system pick a free port, and localPort() tells which one. The static
        // pointer makes this happen once, so later calls return the same port.
        s->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
        return s;
    }();
    return held->localPort();
}

class RealProbes : public ::testing::Test {
protected:
    void SetUp() override {
        // Both copies must be taken before trustInHub(), or TearDown would carry the test CA into
        // the next test.
        savedEndpoints = Endpoints::current();
        savedTls = QSslConfiguration::defaultConfiguration();
        test::TestTls::trustInHub();
    }
    void TearDown() override {
        QSslConfiguration::setDefaultConfiguration(savedTls);
        Endpoints::setCurrent(savedEndpoints);
    }
    // What a system-wide trusted CA would do.
    static void trustTestCaSystemWide() {
        // defaultConfiguration() returns a copy, so the CA takes effect only once it is set back,
        // and only for sockets created afterwards. Call this before starting a probe.
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.addCaCertificate(test::TestTls::instance().ca);
        QSslConfiguration::setDefaultConfiguration(c);
    }

    Endpoints savedEndpoints;
    QSslConfiguration savedTls;
    test::TestHttpsServer server;
};

// For an HTTPS probe any complete HTTP answer means reachable, whether 200, 302, 400 or 404. A TCP
// probe only has to connect. Malformed probes give false instead of raising.
TEST_F(RealProbes, ReachabilityAgainstLoopback) {
    trustTestCaSystemWide();
    server.route("/health", [](const test::TestRequest&) { return test::TestResponse::text("fine"); });
    server.route("/moved", [](const test::TestRequest&) {
        auto r = test::TestResponse::text("", 302);
        r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/health")));
        return r;
    });
    server.route("/bad", [](const test::TestRequest&) { return test::TestResponse::text("no", 400); });
    struct Case {
        const char* name;
        Probe p;
        bool reachable;
    };
    const Case cases[] = {
        {"tcp to an open port", probe(false, server.port()), true},
        {"https answering 400", probe(true, server.port(), "/bad"), true},
        {"tcp to a closed port", probe(false, closedPort()), false},
        {"https answering 404", probe(true, server.port(), "/nothing-here"), true},
        {"https with no path asks for /", probe(true, server.port()), true},
        {"https 200", probe(true, server.port(), "/health?x=1"), true},
        {"https redirect is an answer, not followed", probe(true, server.port(), "/moved"), true},
        {"https to a closed port", probe(true, closedPort()), false},
        {"path that would change the host", probe(true, server.port(), "@127.0.0.1/health"), false},
        {"path without a slash", probe(true, server.port(), "health"), false},
        {"port out of range", probe(false, 0), false},
    };
    for (const auto& c : cases) {
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(test::await(defaultProbeRunner(c.p)), c.reachable) << c.name;
        EXPECT_LT(t.elapsed(), 3000) << c.name;
    }
    QStringList targets;
    for (const auto& r : server.requests())
        targets << QString::fromUtf8(r.target);
    // Five requests prove several rows at once: the TCP probe sent none, the rejected paths never
    // reached the server, and no bare "/health" follows "/moved", so the redirect was not
    // followed. The query of "/health?x=1" is passed on.
    EXPECT_EQ(targets, QStringList({"/bad", "/nothing-here", "/", "/health?x=1", "/moved"}));
}

// The platform's rules plus a dev build's extra CAs (the simulator's): a certificate known
// to neither does not open.
TEST_F(RealProbes, CertificatesFollowThePlatformRulesAndTheDevExtraCas) {
    server.route("/", [](const test::TestRequest&) { return test::TestResponse::text("hi"); });
    // trustTestCaSystemWide() is deliberately not called here, so the test CA is known only
    // through the endpoints.
    EXPECT_TRUE(test::await(defaultProbeRunner(probe(true, server.port()))));
    // Putting the saved endpoints back removes the extra CA, and the same probe must now fail. The
    // request count stays at 1 because the handshake breaks off before any HTTP is sent.
    Endpoints::setCurrent(savedEndpoints);
    EXPECT_FALSE(test::await(defaultProbeRunner(probe(true, server.port()))));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(RealProbes, DeadlinesEndSilentPeers) {
    trustTestCaSystemWide();
    // Accepts the connection, never speaks TLS.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    // The accepted sockets are kept so that the peer stays connected and silent. Without them the
    // test would not control how long the connection lives.
    QObject::connect(&mute, &QTcpServer::newConnection, [&] { held << mute.nextPendingConnection(); });
    server.route("/hang", [](const test::TestRequest&) {
        test::TestResponse r;
        r.hang = true;
        return r;
    });
    // Sends 4 of 1000 promised bytes and then stalls, so a probe that stopped at the head would
    // wrongly report success.
    server.route("/stall", [](const test::TestRequest&) {
        auto r = test::TestResponse::text("part");
        r.contentLength = 1000;
        r.hangBody = true;
        return r;
    });
    // Short limits passed to runProbe() directly, because defaultProbeRunner() takes none. They
    // add up to 1300 ms, which stays under the 1500 ms bound below even if each one ran out in
    // turn.
    const ProbeTimeouts quick{300ms, 400ms, 300ms, 300ms};
    struct Case {
        const char* name;
        Probe p;
    };
    const Case cases[] = {
        {"no handshake", probe(true, mute.serverPort())},
        {"no response head", probe(true, server.port(), "/hang")},
        {"body never ends", probe(true, server.port(), "/stall")},
    };
    for (const auto& c : cases) {
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(test::await(runProbe(c.p, quick))) << c.name;
        // The lower bound shows that a deadline ended the probe and not an immediate error. It
        // sits slightly under the shortest limit of 300 ms to allow for timer tolerance.
        EXPECT_GE(t.elapsed(), 280) << c.name;
        EXPECT_LT(t.elapsed(), 1500) << c.name;
    }
    qDeleteAll(held);
}

TEST_F(RealProbes, TheProbeClosesItsConnectionEvenWhenThePeerKeepsItAlive) {
    trustTestCaSystemWide();
    QSslServer peer;
    // Starts from the default configuration, which already holds the test CA, and adds the
    // certificate and key a server needs.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(test::TestTls::instance().serverCertificate);
    tls.setPrivateKey(test::TestTls::instance().serverKey);
    peer.setSslConfiguration(tls);
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    int open = 0;
    // This signal comes once the TLS handshake is done, while newConnection comes earlier, when
    // only the TCP connection exists. Every pending socket of a QSslServer is a QSslSocket, so the
    // static_cast is valid.
    QObject::connect(&peer, &QTcpServer::pendingConnectionAvailable, [&] {
        auto* s = static_cast<QSslSocket*>(peer.nextPendingConnection());
        ++open;
        // A zero Content-Length completes the answer while the connection stays open. The peer
        // never closes it, so a drop in the open count can only come from the probe's side.
        QObject::connect(s, &QSslSocket::readyRead, s, [s] {
            if (s->readAll().contains("\r\n\r\n"))
                s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
        });
        QObject::connect(s, &QSslSocket::disconnected, s, [&open, s] {
            --open;
            s->deleteLater();
        });
    });
    EXPECT_TRUE(test::await(defaultProbeRunner(probe(true, peer.serverPort()))));
    // The disconnect arrives through the event loop, which runs only while something is awaited.
    // Waiting in steps of 25 ms, at most 20 times, gives it up to 500 ms and stops early once the
    // count is zero.
    for (int i = 0; i < 20 && open > 0; ++i)
        test::await(QCoro::sleepFor(25ms));
    EXPECT_EQ(open, 0);
}

TEST_F(RealProbes, ResolverPresence) {
    EXPECT_TRUE(test::await(resolvesWithin("localhost", 5s)));
    QElapsedTimer t;
    t.start();
    // The .invalid domain is reserved and never resolves. A quick negative answer and a resolver
    // slower than 300 ms both count as false, so the test does not depend on the machine's DNS.
    EXPECT_FALSE(test::await(resolvesWithin("no-such-host.invalid", 300ms)));
    EXPECT_LT(t.elapsed(), 2000);
    Endpoints e = Endpoints::current();
    // The default presence check resolves the vendor domain, so pointing it at localhost makes the
    // check pass without outside network. TearDown undoes the change.
    e.vendorDomain = "localhost";
    Endpoints::setCurrent(e);
    EXPECT_TRUE(test::await(defaultHasNetwork()));
}

// The check runs every probe at once: it lasts about as long as its slowest probe.
TEST_F(RealProbes, ANetworkCheckLastsAboutItsSlowestProbe) {
    test::TempDataDir data;
    trustTestCaSystemWide();
    constexpr int count = 12;
    QByteArray items;
    qint64 sum = 0, slowest = 0;
    for (int i = 0; i < count; ++i) {
        const int delay = 200 + 50 * i;  // 200 … 750 ms
        sum += delay;
        slowest = std::max<qint64>(slowest, delay);
        const QByteArray path = "/p" + QByteArray::number(i);
        // The delay is captured by value, since the handler runs long after this loop round has
        // ended. The 404 is intentional: it still counts as reachable.
        server.route(path, [delay](const test::TestRequest&) {
            auto r = test::TestResponse::text("ok", 404);
            r.delayMs = delay;
            return r;
        });
        items += (i ? "," : "") + QByteArray(R"({"serviceId":"s)") + QByteArray::number(i) +
                 R"(","kind":"https","host":"localhost","port":)" + QByteArray::number(server.port()) +
                 R"(,"path":")" + path + "\"}";
    }
    server.route("/api/v1/probes", [items](const test::TestRequest&) {
        return test::TestResponse::json("{\"probes\":[" + items + "]}");
    });
    // Declared before the controller, which keeps only a pointer to it, so that it is destroyed
    // after the controller.
    HttpStatusApi api(QUrl(server.baseUrl() + "api/v1/"), "localhost");
    StatusController c;
    c.api = &api;  // the real probe runner stays

    QElapsedTimer t;
    t.start();
    test::await(c.checkNetwork());
    const qint64 elapsed = t.elapsed();
    // The list offers twelve probes, but the check is expected to return ten results.
    ASSERT_EQ(c.results().size(), 10);
    for (const auto& r : c.results())
        EXPECT_TRUE(r.ok) << r.serviceId.toStdString();
    std::cout << "network check of " << count << " probes: " << elapsed << " ms; slowest probe " << slowest
              << " ms, sum " << sum << " ms\n";
    // Puts the measured time into the test report, where it can be read even when the test passes.
    RecordProperty("check_ms", int(elapsed));
    // The bound is 2 * 750 = 1500 ms and includes fetching the probe list. Run one after another,
    // even the ten shortest delays would need 4250 ms, so only overlapping probes can pass.
    EXPECT_LT(elapsed, slowest * 2);
}

} // namespace
