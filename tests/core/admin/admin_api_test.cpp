/*
 * Checks the admin HTTP client against a local HTTPS server with scripted answers: what it sends,
 * which text a failure carries and what becomes of the owner session. A test signs in a session of
 * its own, gives paths their answers with answer(), awaits calls on the client, and then reads the
 * recorded requests, the thrown AdminFailure or the session. The client takes its bearer token
 * from that session, so signing in has to come before a call that needs one.
 */
#include "core/admin/admin_failure.h"
#include "core/admin/http_admin_api.h"
#include "core/admin/owner_session.h"
#include "core/l10n/app_settings.h"
#include "core/system/endpoints.h"
#include "core/system/errors.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Handed to OwnerSession for both of its byte conversions, so the bytes pass through unchanged.
QByteArray identity(const QByteArray& b) { return b; }

// The second unit has no since and writes its state in capitals, so the tests that expect this
// answer to succeed also need the client to accept both.
const QByteArray kServerBody = R"({"ip":"203.0.113.7","ipChangedAt":null,"uptimeSec":3600,"cpuPct":7,
  "memPct":41.5,"diskPct":63.25,"balanceRub":12.5,"ipChangePriceRub":150,
  "units":[{"unit":"xray","name":{"ru":"Прокси","en":"Proxy"},"state":"running","since":"2026-12-01T10:00:00Z"},
           {"unit":"bot","name":{"ru":"Бот","en":"Bot"},"state":"RUNNING"}]})";

class AdminApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Endpoints::current();
        test::TestTls::trustInHub();
        api.requestTimeout = 5s;
        api.actionTimeout = 5s;
    }
    void TearDown() override { Endpoints::setCurrent(saved); }

    void signInLocally() {
        session.start("ohs_token_1", QDateTime::currentDateTimeUtc().addSecs(3600), "Owner");
    }
    void answer(const QByteArray& path, test::TestResponse r) {
        // The lambda holds its own copy of the answer, so it outlives this call and serves
        // repeated requests to the path.
        server.route(path, [r](const test::TestRequest&) { return r; });
    }
    // An answer that never comes; only the client's own deadline can end such a request.
    static test::TestResponse hang() {
        test::TestResponse r;
        r.hang = true;
        return r;
    }

    Endpoints saved;
    test::TempDataDir data;
    test::TestHttpsServer server;
    // Declared after the server and before the client, whose initialiser uses both. Members are
    // destroyed in reverse order, so the client goes first and its session pointer stays valid.
    OwnerSession session{identity, identity};
    HttpAdminApi api{server.url("api/v1/"), &session};
};

TEST_F(AdminApiTest, RequestsCarryTheirHeadersPathsAndCompactBodies) {
    signInLocally();
    const QByteArray ok = R"({"ok":true,"message":{"ru":"Готово","en":"Done"}})";
    answer("/api/v1/admin/server", test::TestResponse::json(kServerBody));
    answer("/api/v1/admin/log", test::TestResponse::json(R"({"lines":[]})"));
    answer("/api/v1/admin/actions", test::TestResponse::json(ok));
    answer("/api/v1/auth/orvikid",
           test::TestResponse::json(R"({"token":"ohs_new","expiresAt":"2026-12-22T10:00:00Z","name":null})"));
    answer("/api/v1/auth/logout", test::TestResponse::json("", 204));

    // The order of these calls is the order of the table below, which is compared by index.
    test::await(api.server());
    test::await(api.log());
    test::await(api.restart("xray"));
    test::await(api.changeIp(150));
    test::await(api.rknCheck());
    // signIn() only returns the new token and does not start a session with it: the logout that
    // follows still carries ohs_token_1.
    const OwnerAuth auth = test::await(api.signIn("id.tok.en"));
    test::await(api.signOut());

    const auto& rs = server.requests();
    // An ASSERT, because the loop below indexes seven entries.
    ASSERT_EQ(rs.size(), 7);
    struct Expect { QByteArray method, target, body; bool bearer; };
    const Expect expected[] = {
        {"GET", "/api/v1/admin/server", "", true},
        {"GET", "/api/v1/admin/log?limit=50", "", true},
        {"POST", "/api/v1/admin/actions", R"({"action":"restart","unit":"xray"})", true},
        {"POST", "/api/v1/admin/actions", R"({"action":"change-ip","confirmAmountRub":150})", true},
        {"POST", "/api/v1/admin/actions", R"({"action":"rkn-check"})", true},
        {"POST", "/api/v1/auth/orvikid", R"({"idToken":"id.tok.en"})", false},
        {"POST", "/api/v1/auth/logout", "", true},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(expected[i].target.toStdString());
        EXPECT_EQ(rs[i].method, expected[i].method);
        EXPECT_EQ(rs[i].target, expected[i].target);
        EXPECT_EQ(rs[i].body, expected[i].body);
        // Sent with every request, the GETs without a body included.
        EXPECT_EQ(rs[i].headers.value("content-type"), "application/json");
        // Only the sign-in goes out without a token; a missing header reads as empty here.
        EXPECT_EQ(rs[i].headers.value("authorization"), expected[i].bearer ? "Bearer ohs_token_1" : "");
    }
    EXPECT_EQ(auth.token, "ohs_new");
    // The answer's null name becomes an empty string instead of an error.
    EXPECT_EQ(auth.name, "");
    EXPECT_EQ(auth.expiresAt, QDateTime(QDate(2026, 12, 22), QTime(10, 0), Qt::UTC));
}

struct ErrorCase {
    const char* name;
    int status;
    QByteArray body;
    QString text; // Russian
};

class AdminErrors : public AdminApiTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(AdminErrors, StatusAndBodyGiveTheText) {
    signInLocally();
    const ErrorCase& c = GetParam();
    answer("/api/v1/admin/server", test::TestResponse::json(c.body, c.status));
    // Attached after signing in, so it counts only changes caused by the failing request.
    QSignalSpy spy(&session, &OwnerSession::changed);
    // Caught by hand because the text is compared. A call that returns meets FAIL(), and an
    // exception of another type leaves the test body and fails it too.
    try {
        test::await(api.server());
        FAIL() << "no failure";
    } catch (const AdminFailure& f) {
        EXPECT_EQ(f.message(), c.text);
    }
    EXPECT_TRUE(session.active()) << "only 401/UNAUTHORIZED ends the session";
    EXPECT_EQ(spy.count(), 0);
}

// A known code in the body outranks the status: 403 with RATE_LIMITED gives the rate-limit text.
// An unknown or non-string code leaves the choice to the status. The body's message is shown for
// RATE_LIMITED and ACTION_FAILED, with a fixed text if it is empty or missing, but not for
// BAD_REQUEST. The size cases append 600 × 1024 = 614400 spaces, which keep the JSON valid, so
// nothing but the length can make them fail; the 429 then even loses its own text.
INSTANTIATE_TEST_SUITE_P(
    Table, AdminErrors,
    ::testing::Values(
        ErrorCase{"CodeBeatsStatus", 403, R"({"error":{"code":"RATE_LIMITED","message":"Подождите 30 секунд"}})",
                  "Подождите 30 секунд"},
        ErrorCase{"EmptyRateLimit", 429, "", "Слишком много запросов. Подождите минуту."},
        ErrorCase{"RateLimitEmptyMessage", 429, R"({"error":{"code":"RATE_LIMITED","message":""}})",
                  "Слишком много запросов. Подождите минуту."},
        ErrorCase{"ActionFailedNoMessage", 500, R"({"error":{"code":"ACTION_FAILED"}})", "Действие не удалось выполнить."},
        ErrorCase{"ActionFailedMessage", 500, R"({"error":{"code":"ACTION_FAILED","message":"systemctl: 5"}})",
                  "systemctl: 5"},
        ErrorCase{"BadRequestIgnoresMessage", 400, R"({"error":{"code":"BAD_REQUEST","message":"unit?"}})",
                  "Сервер не принял запрос."},
        ErrorCase{"HtmlBodyStatusDecides403", 403, "<html><body>Forbidden</body></html>", "Этот аккаунт не владелец."},
        ErrorCase{"HtmlBody502", 502, "<html>Bad gateway</html>", "Сервер ответил ошибкой."},
        ErrorCase{"Conflict", 409, "", "Сервер не принял подтверждение суммы. Обновите данные и повторите."},
        ErrorCase{"ConfirmCode", 400, R"({"error":{"code":"CONFIRM_REQUIRED"}})",
                  "Сервер не принял подтверждение суммы. Обновите данные и повторите."},
        ErrorCase{"NonStringCodeDropsBoth", 429, R"({"error":{"code":5,"message":"m"}})",
                  "Слишком много запросов. Подождите минуту."},
        ErrorCase{"NonStringMessage", 429, R"({"error":{"code":null,"message":7}})",
                  "Слишком много запросов. Подождите минуту."},
        ErrorCase{"UnknownCodeStatusDecides", 403, R"({"error":{"code":"NOPE","message":"m"}})",
                  "Этот аккаунт не владелец."},
        ErrorCase{"ErrorNotAnObject", 500, R"({"error":"ACTION_FAILED"})", "Сервер ответил ошибкой."},
        ErrorCase{"SuccessNotAnObject", 200, "[1,2]", "Сервер ответил ошибкой."},
        ErrorCase{"SuccessBadUtf8", 200, "{\"ip\":\"\xff\"}", "Сервер ответил ошибкой."},
        ErrorCase{"SuccessNotJson", 200, "<html/>", "Сервер ответил ошибкой."},
        // Past the size limit of an admin answer: not read further, whatever it holds.
        ErrorCase{"SuccessPastTheSizeLimit", 200, kServerBody + QByteArray(600 * 1024, ' '), "Сервер ответил ошибкой."},
        ErrorCase{"ErrorPastTheSizeLimit", 429,
                  R"({"error":{"code":"RATE_LIMITED","message":"Подождите"}})" + QByteArray(600 * 1024, ' '),
                  "Сервер ответил ошибкой."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminApiTest, UnauthorizedEndsTheSessionOnlyForRequestsThatCarriedIt) {
    struct Case { int status; QByteArray body; bool viaSignIn; bool cleared; };
    // Either sign counts, the status 401 or the code UNAUTHORIZED under another status. The third
    // case fails with the same text but keeps the session, because a sign-in carries no token.
    const Case cases[] = {
        {401, "", false, true},
        {500, R"({"error":{"code":"UNAUTHORIZED"}})", false, true},
        {401, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Signed in again each round, since the earlier cases end the session.
        signInLocally();
        // Makes sure the file exists beforehand; otherwise its absence at the end would prove
        // nothing.
        ASSERT_TRUE(QFile::exists(data.file("owner.session")));
        // Both paths get the same answer, so viaSignIn alone decides whether the failing request
        // carried the token.
        answer("/api/v1/admin/server", test::TestResponse::json(c.body, c.status));
        answer("/api/v1/auth/orvikid", test::TestResponse::json(c.body, c.status));
        QSignalSpy spy(&session, &OwnerSession::changed);
        try {
            if (c.viaSignIn)
                test::await(api.signIn("a.b.c"));
            else
                test::await(api.server());
            FAIL() << "no failure";
        } catch (const AdminFailure& f) {
            EXPECT_EQ(f.message(), "Сессия владельца закончилась. Войдите снова.");
        }
        EXPECT_EQ(session.active(), !c.cleared);
        EXPECT_EQ(spy.count(), c.cleared ? 1 : 0);
        EXPECT_EQ(QFile::exists(data.file("owner.session")), !c.cleared);
    }
}

TEST_F(AdminApiTest, ALateUnauthorizedLeavesANewerSessionAlone) {
    signInLocally();
    server.route("/api/v1/admin/server", [](const test::TestRequest&) {
        auto r = test::TestResponse::json("", 401);
        // The 401 arrives after 300 ms, while the session is replaced after about 50: late enough
        // for the request to have left with the first token, early enough to beat the answer.
        r.delayMs = 300;
        return r;
    });
    auto loading = api.server();
    // The owner signs out and in again while the old token's request is out.
    QTest::qWait(50);
    session.clear();
    session.start("ohs_token_2", QDateTime::currentDateTimeUtc().addSecs(3600), "Owner");
    // The caller still gets the failure; only its effect on the session is held back.
    EXPECT_THROW(test::await(std::move(loading)), AdminFailure);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer ohs_token_1");
    // The refused token is no longer the session's, so the new one and its file have to stay.
    EXPECT_EQ(session.token(), QString("ohs_token_2"));
    EXPECT_TRUE(QFile::exists(data.file("owner.session")));
}

TEST_F(AdminApiTest, WithoutASessionNothingIsSent) {
    try {
        test::await(api.server());
        FAIL() << "no failure";
    } catch (const AdminFailure& f) {
        // The same text as for an ended session, though the client stops before the network.
        EXPECT_EQ(f.message(), "Сессия владельца закончилась. Войдите снова.");
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AdminApiTest, TransportFailuresGiveTheNetworkTextButTheIpChangeItsOwn) {
    signInLocally();
    AppSettings::instance().setLocale("en");
    // Short, so the two unanswered actions below fail quickly.
    api.actionTimeout = 300ms;
    answer("/api/v1/admin/actions", hang());
    try {
        test::await(api.changeIp(150));
        FAIL();
    } catch (const AdminFailure& f) {
        // After a timeout the client cannot know whether the server has begun the change, so the
        // text asks for a check. The restart below times out in the same way but gets the plain
        // network text.
        EXPECT_EQ(f.message(), "The IP change may have started, check the IP in a minute.");
    }
    try {
        test::await(api.restart("xray"));
        FAIL();
    } catch (const AdminFailure& f) {
        EXPECT_EQ(f.message(), "No connection to the status server.");
    }
    // No server is expected on this loopback port, so this covers a failed connection as opposed
    // to a missing answer.
    HttpAdminApi offline(QUrl("https://127.0.0.1:1/api/v1/"), &session);
    try {
        test::await(offline.server());
        FAIL();
    } catch (const AdminFailure& f) {
        EXPECT_EQ(f.message(), "No connection to the status server.");
    }
}

TEST_F(AdminApiTest, ActionsWaitForTheLongDeadlineEverythingElseForTheShortOne) {
    signInLocally();
    // The answers' 800 ms lie between the two deadlines, so the outcome shows which one a call
    // uses: 150 ms gives up, 3 s gets the answer.
    api.requestTimeout = 150ms;
    api.actionTimeout = 3s;
    const QByteArray ok = R"({"ok":true,"message":{"ru":"Готово","en":"Done"}})";
    // Every answer comes after 800 ms: past the short deadline, well within the long one.
    const auto late = [](const QByteArray& body) {
        auto r = test::TestResponse::json(body);
        r.delayMs = 800;
        return r;
    };
    answer("/api/v1/admin/server", late(kServerBody));
    answer("/api/v1/admin/log", late(R"({"lines":[]})"));
    answer("/api/v1/admin/actions", late(ok));
    answer("/api/v1/auth/orvikid", late(R"({"token":"ohs_new","expiresAt":"2099-12-22T10:00:00Z","name":null})"));
    answer("/api/v1/auth/logout", late(""));
    struct Case {
        const char* operation;
        std::function<void()> call;
        bool longDeadline;
    };
    // signOut stands last because it can end the session, and without one the other calls would
    // fail before sending anything.
    const Case cases[] = {
        {"server", [&] { test::await(api.server()); }, false},
        {"log", [&] { test::await(api.log()); }, false},
        {"signIn", [&] { test::await(api.signIn("a.b.c")); }, false},
        {"restart", [&] { test::await(api.restart("xray")); }, true},
        {"changeIp", [&] { test::await(api.changeIp(150)); }, true},
        {"rknCheck", [&] { test::await(api.rknCheck()); }, true},
        {"signOut", [&] { test::await(api.signOut()); }, false}, // never fails: timed only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // A call that gave up leaves its late answer pending on the server; dropping the
        // connections keeps it from affecting the next call's time.
        server.dropConnections();
        QElapsedTimer t;
        t.start();
        bool failed = false;
        try {
            c.call();
        } catch (const AdminFailure&) {
            failed = true;
        }
        const qint64 took = t.elapsed();
        if (c.longDeadline) {
            EXPECT_FALSE(failed);
            // At least 800 ms shows that the call really waited for the answer.
            EXPECT_GE(took, 800);
        } else {
            // 700 leaves ample room above the 150 ms deadline yet stays below the 800 ms of the
            // answer.
            EXPECT_LT(took, 700) << "waited past the short deadline";
            // signOut hides its timeout from the caller, so for it the time alone is the evidence.
            EXPECT_EQ(failed, std::string(c.operation) != "signOut");
        }
    }
}

TEST_F(AdminApiTest, SignOutNeverFails) {
    // An exception from any of the three sign-outs would leave the test body and fail the test, so
    // the calls need no check of their own.
    test::await(api.signOut()); // no session
    signInLocally();
    answer("/api/v1/auth/logout", test::TestResponse::json("", 401));
    test::await(api.signOut());
    // The session ends here even though the server refused the logout with 401.
    EXPECT_FALSE(session.active());
    signInLocally();
    HttpAdminApi offline(QUrl("https://127.0.0.1:1/api/v1/"), &session);
    test::await(offline.signOut());
}

TEST_F(AdminApiTest, AnEmptySuccessBodyIsATypeErrorForModels) {
    signInLocally();
    // An empty 200 takes another path than a body that is not JSON, which the table above expects
    // as an AdminFailure: here the failure is a TypeError, so a caller has to be ready for both.
    answer("/api/v1/admin/server", test::TestResponse::json("", 200));
    EXPECT_THROW(test::await(api.server()), TypeError);
}

} // namespace
