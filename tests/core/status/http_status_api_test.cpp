/*
 * Drives the HTTP status client against a local HTTPS server and checks both directions: the
 * requests it sends and how it turns answers into values or exceptions. Each test registers a
 * route, awaits one client call and then inspects the result or the server's list of received
 * requests. Failures fall into groups that callers can tell apart: an error status, no usable
 * answer, and valid JSON of the wrong shape. The fixture trusts the test certificate through the
 * process-wide endpoints and puts them back afterwards.
 */
#include "tests/core/status/print_qt.h"
#include "core/l10n/app_settings.h"
#include "core/status/http_status_api.h"
#include "core/system/api_failure.h"
#include "core/system/endpoints.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// The smallest status answer these tests treat as valid. The failure cases reuse it, so that what
// fails there is the transport or the status code and not the content.
const QByteArray okStatus = R"({"checkedAt":"2026-12-21T09:00:00Z","overall":"ok","active":[],
  "services":[{"id":"site","name":{"ru":"Сайт","en":"Site"},"server":"ok","checkedAt":"2026-12-21T09:00:00Z"}]})";

class StatusApiClient : public ::testing::Test {
protected:
    void SetUp() override {
        // The endpoints are process-wide and trustInHub() changes them, so the copy must be taken
        // first for TearDown to restore the real ones.
        saved = Endpoints::current();
        test::TestTls::trustInHub();
        // "localhost" is the domain that probe hosts must belong to. The 400 ms limit keeps the
        // hanging cases short, far below the 3000 ms that the tests allow.
        api = std::make_unique<HttpStatusApi>(QUrl(server.baseUrl() + "api/v1/"), "localhost", 400ms);
    }
    void TearDown() override { Endpoints::setCurrent(saved); }

    // Returns the text of the ApiFailure, or a fixed marker when the call succeeds, so an
    // unexpected success appears as a plain mismatch in EXPECT_EQ. Exceptions of unrelated types
    // pass through and fail the test. The task is taken by rvalue because it can only be moved.
    QString failureOf(QCoro::Task<StatusSnapshot>&& task) {
        try {
            test::await(std::move(task));
        } catch (const ApiFailure& e) {
            return e.message();
        }
        return "no ApiFailure";
    }

    // Gives the settings a temporary home, as one test changes the locale, which is saved to disk.
    test::TempDataDir data;
    Endpoints saved;
    test::TestHttpsServer server;
    std::unique_ptr<HttpStatusApi> api;
};

TEST_F(StatusApiClient, ReadsEachResourceFromItsPath) {
    // Routes are matched by path alone: the history and incidents calls add a query, and these
    // handlers still answer them.
    server.route("/api/v1/status", [](const test::TestRequest&) { return test::TestResponse::json(okStatus); });
    server.route("/api/v1/history", [](const test::TestRequest&) {
        return test::TestResponse::json(R"({"days":[{"date":"2026-12-20","worst":"slow"}]})");
    });
    server.route("/api/v1/incidents", [](const test::TestRequest&) {
        return test::TestResponse::json(
            R"({"items":[{"id":"a","serviceId":"site","kind":"down","startedAt":"2026-12-20T10:00:00Z","endedAt":"2026-12-20T10:05:00Z"}]})");
    });
    server.route("/api/v1/probes", [](const test::TestRequest&) {
        return test::TestResponse::json(
            R"({"probes":[{"serviceId":"site","kind":"https","host":"localhost","port":443},
                          {"serviceId":"vpn","kind":"tcp","host":"vpn.localhost","port":1194}]})");
    });

    const auto snap = test::await(api->status());
    ASSERT_EQ(snap.services.size(), 1);
    EXPECT_EQ(snap.services[0].name.ru, "Сайт");
    const auto days = test::await(api->history());
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].worst, SvcState::slow);
    const auto items = test::await(api->incidents());
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0].isOpen());
    const auto probes = test::await(api->probes());
    ASSERT_EQ(probes.size(), 2);
    EXPECT_TRUE(probes[0].https);
    EXPECT_EQ(probes[1].host, "vpn.localhost");

    QStringList targets;
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.method, "GET");
        targets << QString::fromUtf8(r.target);
    }
    // Each call is awaited before the next starts, so the order of the requests is fixed and can
    // be compared as a list.
    EXPECT_EQ(targets, QStringList({"/api/v1/status", "/api/v1/history?days=30", "/api/v1/incidents?limit=20",
                                    "/api/v1/probes"}));
}

// The body is decoded as UTF-8 and the header is ignored. Had the declared charset been used, the
// eight bytes of the four-letter name would have become eight wrong characters.
TEST_F(StatusApiClient, BodyIsUtf8WhateverTheDeclaredCharset) {
    server.route("/api/v1/status", [](const test::TestRequest&) {
        auto r = test::TestResponse::json(okStatus);
        r.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=iso-8859-1"))};
        return r;
    });
    EXPECT_EQ(test::await(api->status()).services[0].name.ru, "Сайт");
}

// The answer is a function rather than a ready response, which lets a case set headers, lengths or
// hanging behaviour in its own few lines.
struct FailureCase {
    const char* name;
    std::function<test::TestResponse()> answer;
    const char* text;
};

// The first text is for answers whose status code is not the expected one, the second for
// everything else that prevents a usable body: damage, excess size, silence or no connection.
const char* const errorStatus = "Сервер состояния ответил ошибкой";
const char* const noConnection = "Нет связи с сервером состояния";

// The status code is judged before the body, so a 404 carrying perfectly valid status JSON is
// still an error answer. With a good code, the body must arrive whole, in time, within the size
// limit and as a JSON object in valid UTF-8.
TEST_F(StatusApiClient, UnusableAnswersRaiseTheirTexts) {
    const FailureCase cases[] = {
        {"500", [] { return test::TestResponse::json("{}", 500); }, errorStatus},
        {"404 with JSON", [] { return test::TestResponse::json(okStatus, 404); }, errorStatus},
        {"redirect", [] {
             auto r = test::TestResponse::text("", 302);
             r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
             return r;
         }, errorStatus},
        {"HTML", [] { return test::TestResponse::text("<html><body>hi</body></html>"); }, noConnection},
        {"array", [] { return test::TestResponse::json("[1,2]"); }, noConnection},
        {"invalid UTF-8", [] { return test::TestResponse::json("{\"a\":\"\xff\xfe\"}"); }, noConnection},
        // Valid, but past the size limit of a status answer: not read further, not parsed.
        {"oversized", [] { return test::TestResponse::json(okStatus + QByteArray(600 * 1024, ' ')); }, noConnection},
        {"oversized without a length", [] {
             // With no declared length the client cannot refuse the answer from its header and has
             // to count the bytes as they arrive.
             auto r = test::TestResponse::json(okStatus + QByteArray(600 * 1024, ' '));
             r.noContentLength = true;
             return r;
         }, noConnection},
        {"truncated", [] {
             // The JSON itself is complete, but the header promises 100 bytes more than are sent
             // before the connection closes. The missing bytes alone make the answer unusable.
             auto r = test::TestResponse::json(okStatus);
             r.contentLength = okStatus.size() + 100;
             r.closeAfterBody = true;
             return r;
         }, noConnection},
        {"hang", [] {
             test::TestResponse r;
             r.hang = true;
             return r;
         }, noConnection},
        {"head then silence", [] {
             // The head and one of 1000 promised bytes arrive, then nothing. The time limit must
             // therefore cover the body too, not just the wait for the head.
             auto r = test::TestResponse::json("{");
             r.contentLength = 1000;
             r.hangBody = true;
             return r;
         }, noConnection},
    };
    for (const auto& c : cases) {
        // Registering the same path again replaces the previous case's handler. Capturing c by
        // reference works because the call is awaited before the loop moves on.
        server.route("/api/v1/status", [&c](const test::TestRequest&) { return c.answer(); });
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(failureOf(api->status()), QString::fromUtf8(c.text)) << c.name;
        EXPECT_LT(t.elapsed(), 3000) << c.name;
    }
}

TEST_F(StatusApiClient, NoServerIsNoConnection) {
    // A separate client, since the fixture's one points at a running server. Its 2 s limit is only
    // an upper bound, as a refused connection fails sooner.
    HttpStatusApi nowhere(QUrl("https://127.0.0.1:1/api/v1/"), "localhost", 2s);
    EXPECT_EQ(failureOf(nowhere.status()), QString::fromUtf8(noConnection));
}

// These answers arrive intact with status 200, so they raise TypeError or FormatError instead of a
// connection text. In the first body "active" is an object where a valid answer has an array; in
// the second "days" is absent.
TEST_F(StatusApiClient, ShapeErrorsAreNotApiFailures) {
    server.route("/api/v1/status", [](const test::TestRequest&) {
        return test::TestResponse::json(R"({"checkedAt":"2026-12-21T09:00:00Z","services":[],"active":{}})");
    });
    EXPECT_THROW(test::await(api->status()), TypeError);
    server.route("/api/v1/history", [](const test::TestRequest&) { return test::TestResponse::json("{}"); });
    EXPECT_THROW(test::await(api->history()), FormatError);
}

// A host must equal the domain or end in a dot plus the domain. "vpn.localhost" is accepted in an
// earlier test, while "evil-localhost" merely ends in the same letters. The good first entry is
// not returned either: one foreign host rejects the list.
TEST_F(StatusApiClient, OneForeignProbeHostFailsTheWholeList) {
    server.route("/api/v1/probes", [](const test::TestRequest&) {
        return test::TestResponse::json(
            R"({"probes":[{"serviceId":"site","kind":"https","host":"localhost","port":443},
                          {"serviceId":"vpn","kind":"tcp","host":"evil-localhost","port":1194}]})");
    });
    try {
        test::await(api->probes());
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Чужой адрес проверки: evil-localhost");
    }
}

// The same client object serves both calls, so the text cannot have been fixed at construction. It
// is chosen from the locale in force when the failure is raised.
TEST_F(StatusApiClient, FailureTextIsTheLanguageWhenRaised) {
    server.route("/api/v1/status", [](const test::TestRequest&) { return test::TestResponse::json("{}", 500); });
    const QString before = failureOf(api->status());
    AppSettings::instance().setLocale("en");
    const QString after = failureOf(api->status());
    EXPECT_EQ(before, QString::fromUtf8(errorStatus));
    EXPECT_EQ(after, "The status server returned an error");
}

TEST_F(StatusApiClient, ReportSendsKeysInOrderAndNeeds204) {
    int status = 204;
    // The handler captures status by reference, so the later assignment of 200 changes the answer
    // without a new route.
    server.route("/api/v1/reports", [&status](const test::TestRequest&) { return test::TestResponse::text("", status); });
    const QList<NetResult> results = {{"site", true}, {"id", false}, {"vpn-connect", true}};
    test::await(api->report("1.0.1", "linux", results));
    ASSERT_EQ(server.requests().size(), 1);
    const auto& r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v1/reports");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    // The body is compared byte for byte, so key order matters: results, platform, hubVersion, and
    // serviceId before ok in each entry.
    EXPECT_EQ(r.body, R"({"results":[{"serviceId":"site","ok":true},{"serviceId":"id","ok":false},)"
                      R"({"serviceId":"vpn-connect","ok":true}],"platform":"linux","hubVersion":"1.0.1"})");

    // Even a 200 counts as failure here; only 204 confirms that the report was taken.
    status = 200;
    try {
        test::await(api->report("1.0.1", "linux", results));
        FAIL();
    } catch (const ApiFailure& e) {
        EXPECT_EQ(e.message(), "Отчёт не отправлен");
    }
}

// The server never answers, so the fixture's 400 ms limit has to end the call. Only the exception
// type is checked, not its text.
TEST_F(StatusApiClient, ReportTimeoutIsAFailureToo) {
    server.route("/api/v1/reports", [](const test::TestRequest&) {
        test::TestResponse r;
        r.hang = true;
        return r;
    });
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(test::await(api->report("1.0.1", "linux", {{"site", true}})), HubError);
    EXPECT_LT(t.elapsed(), 3000);
}

} // namespace
