/*
 * Runs httpExchange() against a TLS test server and checks how an exchange ends: answered, timed
 * out, too large or failed. A test registers a route, sends a vendorRequest() to it and waits for
 * the result, then in some cases asks the server how many requests arrived. Trust in the server's
 * certificate comes from the process-wide Endpoints::current(), which the HttpExchange fixture
 * changes before each test and restores afterwards. HttpExchangeLimit builds on that fixture and
 * repeats one test over a table of body sizes.
 */
#include "core/system/endpoints.h"
#include "core/system/http.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

class HttpExchange : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before trustInHub() changes the current endpoints, so that TearDown() puts back
        // the set without the test's trust.
        saved = Endpoints::current();
        test::TestTls::trustInHub();
    }
    void TearDown() override { Endpoints::setCurrent(saved); }
    Endpoints saved;
    test::TestHttpsServer server;
    QNetworkAccessManager client;
};

TEST_F(HttpExchange, ReadsStatusAndBodyOverTlsWithTheExtraCa) {
    server.route("/a", [](const test::TestRequest& r) {
        // The reply echoes method and body, which shows that both reached the server. Status 201
        // rather than the usual 200 shows that the real code is passed on.
        return test::TestResponse::json("{\"m\":\"" + r.method + "\",\"b\":\"" + r.body + "\"}", 201);
    });
    auto r = QCoro::waitFor(httpExchange(client, vendorRequest(server.url("a")), "POST", "x", 5s));
    ASSERT_TRUE(r.answered()) << r.errorText.toStdString();
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, "{\"m\":\"POST\",\"b\":\"x\"}");
}

TEST_F(HttpExchange, RedirectsAreNotFollowed) {
    server.route("/r", [this](const test::TestRequest&) {
        test::TestResponse resp = test::TestResponse::text("", 302);
        // The target is a path on the same server, so a client that followed the redirect would
        // show up in the request count for /a.
        resp.headers.append(qMakePair(QByteArray("Location"), server.url("a").toString().toUtf8()));
        return resp;
    });
    auto r = QCoro::waitFor(httpExchange(client, vendorRequest(server.url("r")), "GET", {}, 5s));
    ASSERT_TRUE(r.answered());
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(server.requestCount("/a"), 0);
}

TEST_F(HttpExchange, TheDeadlineEndsAHangingExchange) {
    server.route("/hang", [](const test::TestRequest&) {
        test::TestResponse resp;
        resp.hang = true;
        return resp;
    });
    QElapsedTimer t;
    t.start();
    auto r = QCoro::waitFor(httpExchange(client, vendorRequest(server.url("hang")), "GET", {}, 300ms));
    EXPECT_TRUE(r.timedOut());
    // The lower bound shows that the exchange waited for its 300 ms deadline and did not fail
    // early for another reason. The upper bound leaves room for a slow machine.
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_LT(t.elapsed(), 3000);
}

TEST_F(HttpExchange, AnUntrustedCertificateFails) {
    // Replaces the endpoints set by the fixture with the built-in ones, which carry no extra CA.
    // The TLS handshake then fails before a request is sent, so the route below is never reached.
    Endpoints::setCurrent(Endpoints::builtIn());
    server.route("/a", [](const test::TestRequest&) { return test::TestResponse::text("ok"); });
    auto r = QCoro::waitFor(httpExchange(client, vendorRequest(server.url("a")), "GET", {}, 5s));
    EXPECT_FALSE(r.answered());
    EXPECT_FALSE(r.timedOut());
    EXPECT_EQ(server.requestCount("/a"), 0);
}

} // namespace

namespace {

TEST_F(HttpExchange, AnAnswerWhoseBodyBreaksOffIsAFailure) {
    server.route("/cut", [](const test::TestRequest&) {
        auto resp = test::TestResponse::json("{\"half\":");
        // The head promises 100 bytes, but only the 8 bytes of the JSON fragment are sent before
        // the connection closes. A status line has arrived by then, yet the exchange must not
        // count as answered.
        resp.contentLength = 100;
        resp.closeAfterBody = true;
        return resp;
    });
    auto r = QCoro::waitFor(httpExchange(client, vendorRequest(server.url("cut")), "GET", {}, 5s));
    EXPECT_FALSE(r.answered());
    EXPECT_FALSE(r.timedOut());
}

} // namespace

namespace {

// A body past the caller's limit ends the exchange as soon as it is known to be too large:
// by its declared length before any byte of it, or by what arrived when no length is given.
struct SizeCase {
    const char* name;
    qint64 bodySize;    // bytes the server would send
    bool declared;      // Content-Length in the head
    bool bodyHangs;     // the head, then nothing (only a declared length can tell)
    bool expectAnswer;  // else tooLarge
};

// WithParamInterface adds GetParam() to the existing fixture, so the server, the client and the
// trust setup are reused for each SizeCase.
class HttpExchangeLimit : public HttpExchange, public ::testing::WithParamInterface<SizeCase> {};

constexpr qint64 kLimit = 64 * 1024;

TEST_P(HttpExchangeLimit, StopsReadingPastTheLimit) {
    const SizeCase c = GetParam();
    // Shared with the route's callback, which the server holds on to; the server is a fixture
    // member and outlives this function, so a plain local would be left dangling.
    auto produced = std::make_shared<qint64>(0);
    server.route("/big", [c, produced](const test::TestRequest&) {
        test::TestResponse resp;
        resp.noContentLength = !c.declared;
        // Only the head is sent, so the declared length is the one thing that can end this
        // exchange before the 10 s deadline.
        if (c.bodyHangs) {
            resp.contentLength = c.bodySize;
            resp.hangBody = true;
            return resp;
        }
        resp.streamSize = c.bodySize;
        // Chunks are made on request, so the 256 MiB case needs no such buffer, and the counter
        // shows how much was asked for.
        resp.streamChunk = [produced](qint64, qint64 n) {
            *produced += n;
            return QByteArray(int(n), ' ');
        };
        return resp;
    });
    QElapsedTimer t;
    t.start();
    auto r = QCoro::waitFor(
        httpExchange(client, vendorRequest(server.url("big")), "GET", {}, 10s, kLimit));
    if (c.expectAnswer) {
        ASSERT_TRUE(r.answered()) << r.errorText.toStdString();
        EXPECT_EQ(r.body.size(), c.bodySize);
        return;
    }
    EXPECT_TRUE(r.tooLarge());
    EXPECT_FALSE(r.answered());
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_LT(t.elapsed(), 5000); // not the deadline
    // The sender was stopped long before the end of the body (what it produced includes
    // what the loopback socket buffers hold).
    EXPECT_LT(*produced, std::max<qint64>(c.bodySize / 4, 1024 * 1024));
}

// The limit is inclusive: 65536 bytes are an answer and 65537 are too large. The names become part
// of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpExchangeLimit,
    ::testing::Values(SizeCase{"exactlyTheLimit", kLimit, true, false, true},
                      SizeCase{"exactlyTheLimitUndeclared", kLimit, false, false, true},
                      SizeCase{"declaredPastTheLimitNeverSent", 100LL * 1024 * 1024, true, true, false},
                      SizeCase{"declaredOneBytePast", kLimit + 1, true, false, false},
                      SizeCase{"undeclaredStreamPastTheLimit", 256LL * 1024 * 1024, false, false, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

} // namespace
