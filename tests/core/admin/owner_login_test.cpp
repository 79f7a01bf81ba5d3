/*
 * Runs the owner's browser sign-in against a scripted OpenID provider and admin API on a local
 * HTTPS server. The login opens a scripted browser, which calls the authorization route and
 * follows its redirect to the loopback listener; the login then trades the code and PKCE verifier
 * for an ID token and asks the admin API for a session. The browser's visit runs as its own
 * coroutine and may outlast the sign-in, so finish() has to run before its results are read.
 * Separate tests cover nonce reading, the browser page and form encoding, and dev builds repeat
 * the sign-in against the vendor simulator.
 */
#include "core/admin/admin_failure.h"
#include "core/admin/http_admin_api.h"
#include "core/admin/loopback_listener.h"
#include "core/admin/owner_login.h"
#include "core/admin/owner_session.h"
#include "core/system/endpoints.h"
#include "core/system/files.h"
#include "core/system/http.h"
#include "core/system/json.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"
#include "tests/support/vendor_sim_process.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Serves as both functions given to OwnerSession, so session data passes through unchanged and
// these tests need no keyring.
QByteArray identity(const QByteArray& b) { return b; }

// Reads the still encoded query, so '+' and percent escapes are decoded once, by the same routine
// the login uses. The first match wins, and a missing key gives a null string.
QString param(const QUrl& url, const QString& key) {
    for (const auto& [k, v] : OwnerLogin::_formDecode(url.query(QUrl::FullyEncoded).toUtf8()))
        if (k == key)
            return v;
    return {};
}

// Without padding, 32 bytes become 43 characters and 16 bytes become 22, the lengths the tests
// expect.
QByteArray b64url(const QByteArray& b) { return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals); }

// Builds the three dot-separated parts of a token. The last part is just an encoded word, so a
// test controls the outcome through the payload.
QByteArray jwt(const QByteArray& payloadJson) {
    return b64url(R"({"alg":"RS256","typ":"JWT"})") + '.' + b64url(payloadJson) + '.' + b64url("signature");
}

// A scripted OpenID provider on the test HTTPS server: authorization redirect, token
// endpoint that checks the PKCE verifier and uses each code once, and the admin sign-in.
struct Provider {
    // With noCode the redirect still carries the right state, so the listener takes it as the
    // answer to this attempt and the failure comes afterwards.
    enum class Redirect { code, error, noCode };
    Redirect redirect = Redirect::code;
    QString errorValue;
    int tokenStatus = 200;
    bool tokenHangs = false;
    std::optional<QByteArray> tokenBody; // replaces the normal answer
    bool wrongNonce = false;
    bool notOwner = false;
    // Zero or a negative value makes a session that is already over when it arrives.
    qint64 sessionLifetimeSec = 3600; // of the session the admin API issues

    QUrl authUrl;
    QString challenge, nonce, redirectUri;
    QMap<QString, bool> codes; // code → used
    bool verifierMatched = false;
    test::TestRequest tokenRequest;
    QByteArray idToken;

    // The handlers keep pointers to this object and the server, so both must be alive while
    // requests come in. Installing another provider on the same server is meant to take over the
    // three paths.
    void install(test::TestHttpsServer& s) {
        s.route("/oidc/auth", [this, &s](const test::TestRequest& r) {
            authUrl = s.url(QString::fromUtf8(r.target));
            challenge = param(authUrl, "code_challenge");
            nonce = param(authUrl, "nonce");
            redirectUri = param(authUrl, "redirect_uri");
            const QString state = param(authUrl, "state");
            QByteArray query;
            if (redirect == Redirect::code) {
                // The code contains '+' and '/', the first one being "c+0/x". If any hop encoded
                // or decoded it wrongly, the token route would not find it in codes.
                const QByteArray code = "c+" + QByteArray::number(codes.size()) + "/x";
                codes.insert(code, false);
                query = OwnerLogin::_formEncode({{"code", code}, {"state", state}});
            } else if (redirect == Redirect::error) {
                query = OwnerLogin::_formEncode({{"error", errorValue}, {"state", state}});
            } else {
                query = OwnerLogin::_formEncode({{"state", state}});
            }
            // The redirect goes to the address named in the request, which holds the port of the
            // running listener.
            test::TestResponse resp = test::TestResponse::text("", 302);
            resp.headers.append({"Location", redirectUri.toUtf8() + '?' + query});
            return resp;
        });
        s.route("/oidc/token", [this](const test::TestRequest& r) {
            // Stored before any check, so a test can inspect the body and headers of a refused
            // request too.
            tokenRequest = r;
            // The request is left without an answer, so the login's own tokenTimeout has to end
            // it.
            if (tokenHangs) {
                test::TestResponse resp;
                resp.hang = true;
                return resp;
            }
            QMap<QString, QString> form;
            for (const auto& [k, v] : OwnerLogin::_formDecode(r.body))
                form.insert(k, v);
            const QString code = form.value("code");
            // Must be read before the code is marked as used on the next line; in the other order
            // no code would count as fresh.
            const bool fresh = codes.contains(code) && !codes.value(code);
            codes[code] = true;
            // The S256 check: SHA-256 over the verifier's text, base64url without padding, must
            // equal the challenge from the authorization request.
            verifierMatched =
                b64url(QCryptographicHash::hash(form.value("code_verifier").toLatin1(), QCryptographicHash::Sha256)) ==
                challenge.toLatin1();
            if (!fresh || !verifierMatched || form.value("grant_type") != "authorization_code" ||
                form.value("redirect_uri") != redirectUri || form.value("client_id") != "orvikhub")
                return test::TestResponse::json(R"({"error":"invalid_grant"})", 400);
            // The wrong nonce changes just this field, so the rest of the exchange succeeds and
            // the nonce check alone can refuse the token.
            idToken = jwt(R"({"sub":"owner","nonce":")" + (wrongNonce ? QByteArray("other") : nonce.toUtf8()) + "\"}");
            // tokenBody replaces the text only; the code and verifier checks above still apply,
            // and tokenStatus is sent with either body.
            return test::TestResponse::json(tokenBody.value_or(R"({"id_token":")" + idToken + "\"}"), tokenStatus);
        });
        s.route("/api/v1/auth/orvikid", [this](const test::TestRequest&) {
            if (notOwner)
                return test::TestResponse::json(R"({"error":{"code":"NOT_OWNER","message":"no"}})", 403);
            // The expiry is counted from the moment of the request, so a lifetime of 0 has passed
            // by the time the client reads it.
            const QString expires =
                QDateTime::currentDateTimeUtc().addSecs(sessionLifetimeSec).toString(Qt::ISODateWithMs);
            return test::TestResponse::json(R"({"token":"ohs_issued","expiresAt":")" + expires.toUtf8() +
                                            R"(","name":"Owner"})");
        });
    }
};

struct Visit {
    QByteArray path; // requested on the listener
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// A coroutine with its values as parameters, which its frame copies. The lambdas in the table
// below just return its task, so none of them is a coroutine that depends on its captures.
QCoro::Task<bool> answerBrowser(bool opened, QUrl) { co_return opened; }

// A scripted browser: follows the provider's redirect to the loopback listener, and can
// send other requests there before and after.
class ScriptedBrowser {
public:
    QList<QByteArray> before; // path and query, sent before the redirect
    bool repeatCallback = false;
    QList<Visit> visits;
    std::optional<Visit> callback;
    QUrl opened;
    // Holds the started visits until finish() awaits them; dropping a task here would lose track
    // of a visit still under way.
    std::vector<QCoro::Task<>> running;
    QString listeningLine; // what `ss -ltn` shows for the listener's port

    // The function keeps a pointer to this browser, which must outlive any login that uses it.
    OwnerLogin::OpenBrowser opener() {
        return [this](QUrl url) -> QCoro::Task<bool> { return open(this, url); };
    }
    // Waits for the visits to end, after which callback and visits are complete. Clearing the list
    // lets the same browser serve the next attempt.
    void finish() {
        for (auto& t : running)
            test::await(std::move(t));
        running.clear();
    }

private:
    static QCoro::Task<bool> open(ScriptedBrowser* self, QUrl url) {
        self->opened = url;
        // Started but not awaited: as with a real browser, opening reports success while the page
        // is still loading, and the sign-in goes on to wait for the redirect.
        self->running.push_back(visit(self, url));
        co_return true;
    }

    static QCoro::Task<Visit> get(QNetworkAccessManager& nam, QUrl url, QByteArray path) {
        QNetworkRequest req = vendorRequest(url);
        QNetworkReply* reply = nam.get(req);
        // The reply is awaited for at most 5 s. Status and body are then read whatever the result,
        // and a request that got no HTTP answer shows as status 0.
        auto finishing = qCoro(reply).waitForFinished(std::chrono::milliseconds(5000));
        co_await std::move(finishing);
        Visit v{path, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeader("Location")};
        reply->deleteLater();
        co_return v;
    }

    static QCoro::Task<> visit(ScriptedBrowser* self, QUrl url) {
        QNetworkAccessManager nam;
        // Keeps a proxy configured on the machine from catching requests meant for the loopback
        // address.
        nam.setProxy(QNetworkProxy::NoProxy);
        // The listener's port is known here only from the redirect_uri in the authorization URL.
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(QUrl(param(url, "redirect_uri")).port());
        // Taken before any request is sent, while the listener is still waiting and its port is
        // open.
        self->listeningLine = listening(QUrl(param(url, "redirect_uri")).port());
        for (const QByteArray& p : self->before) {
            auto visiting = get(nam, QUrl(base + QString::fromUtf8(p)), p);
            self->visits.append(co_await std::move(visiting));
        }
        auto authorizing = get(nam, url, "auth");
        const Visit auth = co_await std::move(authorizing);
        // Without a redirect there is nothing to follow. callback stays empty, which the tests
        // that need it assert on.
        if (auth.status != 302)
            co_return;
        const QUrl location = QUrl::fromEncoded(auth.location);
        const QByteArray target = location.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        auto calling = get(nam, location, target);
        self->callback = co_await std::move(calling);
        // Sends the identical URL again, with the same code and state, as a reloaded tab would.
        if (self->repeatCallback) {
            auto again = get(nam, location, target);
            self->visits.append(co_await std::move(again));
        }
    }

    static QString listening(int port) {
        const QString ss = QStandardPaths::findExecutable("ss");
        if (ss.isEmpty())
            return {};
        QProcess p;
        p.start(ss, {"-Hltn"});
        p.waitForFinished(5000);
        // The space after the port ends the match: ":4321 " does not match ":43210 ". An empty
        // result means there was no ss or no matching line, and the test then leaves out the
        // address check.
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
            if (line.contains(QStringLiteral(":%1 ").arg(port)))
                return line.simplified();
        return {};
    }
};

class OwnerLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the rest of the setup, so TearDown can put the endpoints back whatever the
        // test set.
        saved = Endpoints::current();
        test::TestTls::trustInHub();
        provider.install(server);
        login.issuer = server.url("oidc").toString();
        login.openBrowser = browser.opener();
        login.bringToFront = [this] { ++broughtToFront; };
        login.session = &session;
        // The two 5 s waits are upper limits for a stuck attempt. The linger is short because one
        // test waits for the port to close.
        login.redirectWait = 5s;
        login.tokenTimeout = 5s;
        login.listenerLinger = 300ms;
        api.requestTimeout = 5s;
    }
    void TearDown() override {
        // Visits still under way use the browser and the server, so they have to end before the
        // members are destroyed.
        browser.finish();
        Endpoints::setCurrent(saved);
    }
    // Runs the sign-in; gives the OwnerLoginException, if one ends it.
    std::optional<OwnerLoginException> run() {
        try {
            test::await(login.signIn(api));
        } catch (const OwnerLoginException& e) {
            // Both ways out finish the browser, so callback and visits can be read as soon as
            // run() returns. An AdminFailure is not caught here and passes on to the test.
            browser.finish();
            return e;
        }
        browser.finish();
        return std::nullopt;
    }

    Endpoints saved;
    test::TempDataDir data;
    test::TestHttpsServer server;
    Provider provider;
    ScriptedBrowser browser;
    // Declared before the API client that holds a pointer to it, and after the temporary data
    // directory in which owner.session is expected.
    OwnerSession session{identity, identity};
    HttpAdminApi api{server.url("api/v1/"), &session};
    OwnerLogin login;
    int broughtToFront = 0;
};

TEST_F(OwnerLoginTest, ASignInStartsTheSessionWithPkceOverTheLoopbackAddress) {
    ASSERT_EQ(run(), std::nullopt);
    EXPECT_TRUE(session.active());
    EXPECT_TRUE(session.token()->startsWith(Endpoints::current().ownerTokenPrefix));
    EXPECT_EQ(session.name(), "Owner");
    EXPECT_TRUE(provider.verifierMatched);
    EXPECT_EQ(broughtToFront, 1);

    // The authorization URL: its parameters in order, form-encoded.
    const QUrl& u = browser.opened;
    const QString port = QString::number(QUrl(param(u, "redirect_uri")).port());
    // Compares the whole encoded URL, so a change in parameter order or escaping fails, such as a
    // space in scope sent as %20 instead of '+'.
    const QString expected = server.url("oidc/auth").toString() + "?client_id=orvikhub&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
                             port + "%2Fcallback&response_type=code&scope=openid+profile&code_challenge=" +
                             param(u, "code_challenge") + "&code_challenge_method=S256&state=" + param(u, "state") +
                             "&nonce=" + param(u, "nonce");
    EXPECT_EQ(QString::fromUtf8(u.toEncoded()), expected);
    // 43 characters are the 32 bytes of a SHA-256 digest; the 22 of state and nonce are 16 bytes.
    EXPECT_EQ(param(u, "code_challenge").size(), 43);
    EXPECT_EQ(param(u, "state").size(), 22);
    EXPECT_EQ(param(u, "nonce").size(), 22);

    // The token request: form body in order with a 43-character verifier, no secret.
    const auto form = OwnerLogin::_formDecode(provider.tokenRequest.body);
    QStringList keys;
    for (const auto& [k, v] : form)
        keys << k;
    EXPECT_EQ(keys, (QStringList{"grant_type", "code", "redirect_uri", "client_id", "code_verifier"}));
    EXPECT_EQ(form.last().second.size(), 43);
    EXPECT_EQ(provider.tokenRequest.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(provider.tokenRequest.headers.contains("authorization"));

    ASSERT_TRUE(browser.callback);
    EXPECT_EQ(browser.callback->status, 200);
    EXPECT_TRUE(browser.callback->body.contains("Вход выполнен · Signed in"));
    if (!browser.listeningLine.isEmpty()) {
        EXPECT_TRUE(browser.listeningLine.contains(" 127.0.0.1:" + port + " ")) << browser.listeningLine.toStdString();
    }

    // The listener closes shortly after the browser part.
    QTest::qWait(600);
    // 600 ms have passed, twice the fixture's linger of 300 ms, so the port must refuse
    // connections by now.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port.toUShort());
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(OwnerLoginTest, StrayRequestsGet400AndTheAttemptKeepsWaiting) {
    // Covers a wrong path, a forged state, missing parameters, a trailing slash and different
    // letter case. None of them may end the attempt or be taken for the redirect.
    browser.before = {"/favicon.ico", "/callback?code=x&state=forged", "/callback", "/callback/?state=x",
                      "/CALLBACK?code=x"};
    browser.repeatCallback = true;
    ASSERT_EQ(run(), std::nullopt);
    EXPECT_TRUE(session.active());
    // The five requests sent before the redirect plus the repeated callback.
    ASSERT_EQ(browser.visits.size(), 6);
    for (const Visit& v : browser.visits)
        EXPECT_EQ(v.status, 400) << v.path.toStdString();
    // The repeat comes after the attempt has received its redirect; it gets a bare 400 without the
    // result page.
    EXPECT_EQ(browser.visits.last().body, "");
}

TEST_F(OwnerLoginTest, BrowserPartFailuresHaveTheirKinds) {
    struct Case {
        const char* name;
        std::function<void(Provider&, OwnerLogin&)> setUp;
        QString kind, detail;
        QByteArray page; // expected in the browser's page, when it reaches the listener
    };
    // access_denied counts as cancelled, while any other provider error here is an exchange
    // failure with that error as its detail. The page reflects the redirect alone: without an
    // error it says signed in, even when the code is missing or the token step fails later.
    const Case cases[] = {
        {"access denied", [](Provider& p, OwnerLogin&) { p.redirect = Provider::Redirect::error; p.errorValue = "access_denied"; },
         "cancelled", "access_denied", "Вход отменён · Sign-in cancelled"},
        {"other error", [](Provider& p, OwnerLogin&) { p.redirect = Provider::Redirect::error; p.errorValue = "server_error"; },
         "exchange", "server_error", "Вход отменён · Sign-in cancelled"},
        {"no code", [](Provider& p, OwnerLogin&) { p.redirect = Provider::Redirect::noCode; }, "exchange", "no code",
         "Вход выполнен"},
        {"no id_token", [](Provider& p, OwnerLogin&) { p.tokenBody = R"({"access_token":"a"})"; }, "exchange",
         "no id_token", "Вход выполнен"},
        {"nonce", [](Provider& p, OwnerLogin&) { p.wrongNonce = true; }, "nonce", "", "Вход выполнен"},
        {"token hangs", [](Provider& p, OwnerLogin& l) { p.tokenHangs = true; l.tokenTimeout = 300ms; }, "network",
         "timeout", "Вход выполнен"},
        {"browser fails", [](Provider&, OwnerLogin& l) { l.openBrowser = [](QUrl u) { return answerBrowser(false, u); }; },
         "cancelled", "browser", ""},
        {"no redirect", [](Provider&, OwnerLogin& l) {
             l.redirectWait = 300ms;
             l.openBrowser = [](QUrl u) { return answerBrowser(true, u); };
         }, "cancelled", "timeout", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new provider for each case takes over the server's routes, so used codes and flags
        // from an earlier case have no effect.
        Provider p;
        p.install(server);
        OwnerLogin l;
        l.issuer = login.issuer;
        l.session = &session;
        l.openBrowser = browser.opener();
        l.bringToFront = [] {};
        l.tokenTimeout = 5s;
        l.listenerLinger = 100ms;
        // A callback left from the previous case would satisfy the page check even if this case's
        // browser never reached the listener.
        browser.callback.reset();
        // Runs after the defaults above, so a case can replace the browser function or shorten a
        // timeout.
        c.setUp(p, l);
        std::optional<OwnerLoginException> failure;
        try {
            test::await(l.signIn(api));
        } catch (const OwnerLoginException& e) {
            failure = e;
        }
        // The failure can surface while the browser is still reading its page, so the visit is
        // completed before callback is examined.
        browser.finish();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), c.kind);
        EXPECT_EQ(failure->detail(), c.detail);
        // An empty detail still leaves the separator, as in "OwnerLoginException(nonce): ".
        EXPECT_EQ(failure->message(), "OwnerLoginException(" + c.kind + "): " + failure->detail());
        if (!c.page.isEmpty()) {
            ASSERT_TRUE(browser.callback);
            EXPECT_TRUE(browser.callback->body.contains(c.page));
        }
        // The session is shared by the cases, so this also shows that no earlier case left one
        // behind.
        EXPECT_FALSE(session.active());
    }
    server.clearRequests();
}

TEST_F(OwnerLoginTest, TheToken201DetailIsTheBody) {
    // The body is a normal, valid answer; the status 201 alone makes the exchange fail, and the
    // whole body becomes the detail.
    provider.tokenStatus = 201;
    const auto failure = run();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), "exchange");
    EXPECT_EQ(failure->detail(), R"({"id_token":")" + provider.idToken + "\"}");
}

TEST_F(OwnerLoginTest, NotOwnerIsAnAdminFailureAndNoSessionStarts) {
    provider.notOwner = true;
    // Does not use run(), which catches OwnerLoginException alone. The admin API's refusal must
    // arrive as an AdminFailure with its own text.
    try {
        test::await(login.signIn(api));
        FAIL() << "no failure";
    } catch (const AdminFailure& f) {
        EXPECT_EQ(f.message(), "Этот аккаунт не владелец.");
    }
    browser.finish();
    EXPECT_FALSE(session.active());
    EXPECT_FALSE(QFile::exists(data.file("owner.session")));
}

TEST_F(OwnerLoginTest, ASessionThatIsAlreadyOverIsAFailedSignIn) {
    // A lifetime of 0, and one that looks long over to a client whose clock runs ahead.
    for (const qint64 lifetime : {qint64(0), qint64(-7200)}) {
        SCOPED_TRACE(lifetime);
        provider.sessionLifetimeSec = lifetime;
        // A new spy per lifetime starts at 0. A session that is over on arrival must not even
        // announce a change, or observers would see a sign-in that did not happen.
        QSignalSpy spy(&session, &OwnerSession::changed);
        const auto failure = run();
        ASSERT_TRUE(failure) << "reported as success with no active session";
        EXPECT_EQ(failure->kind(), "exchange");
        EXPECT_FALSE(session.active());
        EXPECT_EQ(spy.count(), 0);
        EXPECT_FALSE(QFile::exists(data.file("owner.session")));
    }
}

TEST(NonceMatches, ReadsOnlyThePayloadNonce) {
    // The nonce must be a string inside a JSON object, and the token must have exactly three
    // parts: two or four fail even with the right payload. Text that is not base64url or not JSON
    // gives false, not an exception.
    const std::pair<QString, bool> cases[] = {
        {QString::fromLatin1(jwt(R"({"nonce":"n1"})")), true},
        {QString::fromLatin1(jwt(R"({"nonce":"n2"})")), false},
        {QString::fromLatin1(jwt(R"({"nonce":1})")), false},
        {QString::fromLatin1(jwt(R"({"sub":"x"})")), false},
        {QString::fromLatin1(jwt(R"(["n1"])")), false},
        {QString::fromLatin1(jwt("not json")), false},
        {"a." + QString::fromLatin1(b64url(R"({"nonce":"n1"})")), false},
        {"a." + QString::fromLatin1(b64url(R"({"nonce":"n1"})")) + ".b.c", false},
        {"a.!!!.c", false},
        // Padding present: still base64url.
        {"a." + QString::fromLatin1(QByteArray(R"({"nonce":"n1"})").toBase64(QByteArray::Base64UrlEncoding)) + ".c", true},
    };
    for (const auto& [token, expected] : cases)
        EXPECT_EQ(OwnerLogin::nonceMatches(token, "n1"), expected) << token.toStdString();
}

TEST(SignInPage, BothPagesAreCompleteBilingualDocuments) {
    // Both outcomes share the document frame and differ in heading and advice, each given in
    // Russian and English.
    for (bool ok : {true, false}) {
        const QByteArray page = OwnerLogin::_page(ok);
        EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
        EXPECT_TRUE(page.contains("<html lang=\"ru\">"));
        EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
        EXPECT_TRUE(page.contains("<title>Orvik Hub</title>"));
        EXPECT_TRUE(page.contains("15px"));
        EXPECT_TRUE(page.contains(ok ? "<h1>Вход выполнен · Signed in</h1>" : "<h1>Вход отменён · Sign-in cancelled</h1>"));
        EXPECT_TRUE(page.contains(ok ? "Вернитесь в Orvik Hub, окно браузера можно закрыть.<br>Return to Orvik Hub, you can close this tab."
                                     : "Вернитесь в Orvik Hub и попробуйте ещё раз.<br>Return to Orvik Hub and try again."));
    }
}

TEST(OwnerLoginValues, RandomValuesHaveTheirLengthsAndDiffer) {
    EXPECT_EQ(OwnerLogin::_b64url(OwnerLogin::_random(32)).size(), 43);
    EXPECT_EQ(OwnerLogin::_b64url(OwnerLogin::_random(16)).size(), 22);
    // Two equal draws of 16 random bytes are practically impossible, so equality would mean a
    // constant or repeated source.
    EXPECT_NE(OwnerLogin::_random(16), OwnerLogin::_random(16));
    // Form encoding, not plain URL encoding: the space becomes '+', '~' is escaped as %7E, and é
    // becomes its two UTF-8 bytes C3 A9.
    EXPECT_EQ(OwnerLogin::_formEncode({{"a b", "x/y+z~é"}}), "a+b=x%2Fy%2Bz%7E%C3%A9");
    const auto back = OwnerLogin::_formDecode("a+b=x%2Fy%2Bz%7E%C3%A9&flag&=v");
    // A name without '=' is kept with an empty value, and "=v" is kept too, so three pairs come
    // back.
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0], qMakePair(QString("a b"), QString("x/y+z~é")));
    EXPECT_EQ(back[1], qMakePair(QString("flag"), QString()));
}

} // namespace

#ifdef ORVIK_DEV // the simulator's vendor file is read by dev builds only
// The real vendor simulator, when the build has it: its provider checks the PKCE verifier
// and its admin API issues the owner token.
class VendorSimSignIn : public OwnerLoginTest {
protected:
    void SetUp() override {
        const QString program = test::VendorSimProcess::program();
        if (program.isEmpty() || !QFile::exists(program))
            GTEST_SKIP() << "no vendor simulator in this build";
        // Runs before the simulator starts, so the endpoints it saves are those from before the
        // simulator's own.
        OwnerLoginTest::SetUp();
        sim.emplace("auto");
        ASSERT_TRUE(sim->ready()) << sim->failure().toStdString();
    }
    void TearDown() override {
        sim.reset(); // the simulator's endpoints go before the fixture's own
        OwnerLoginTest::TearDown();
    }

    // Optional, because the process may start only after the check that the program exists.
    std::optional<test::VendorSimProcess> sim;
};

TEST_F(VendorSimSignIn, EndsWithAnOwnerSessionAndAMatchedVerifier) {
    const Endpoints& e = Endpoints::current();
    HttpAdminApi simApi(QUrl(e.statusApiBase), &session);
    // No issuer is set, unlike in the fixture's login, so the default has to lead to the
    // simulator's provider.
    OwnerLogin l;
    l.session = &session;
    l.openBrowser = browser.opener();
    l.bringToFront = [] {};
    l.redirectWait = 10s;
    l.listenerLinger = 100ms;
    test::await(l.signIn(simApi));
    browser.finish();
    ASSERT_TRUE(session.active());
    EXPECT_TRUE(session.token()->startsWith(e.ownerTokenPrefix));
    ASSERT_TRUE(browser.callback);
    EXPECT_EQ(browser.callback->status, 200);

    const Json log = parseJson(sim->control("GET", "oidc"));
    bool matched = false;
    // One matching token entry is enough. An entry without pkceMatched yields a JSON null, which
    // compares unequal to true instead of throwing.
    for (const Json& entry : log.at("entries"))
        matched = matched || (entry.value("type", "") == "token" && entry.value("pkceMatched", Json()) == true);
    EXPECT_TRUE(matched) << log.dump();

    // The owner token works on the admin API.
    const ServerInfo info = test::await(simApi.server());
    EXPECT_FALSE(info.ip.isEmpty());
}
#endif
