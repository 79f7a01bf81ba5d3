/*
 * Gets an ID token through the browser and trades it for an owner session. signIn() and
 * fetchIdToken() copy the settings into an Attempt and run _fetch(), which makes the one-time
 * values, starts the listener and builds the authorization URL. _windowsBrowser() opens that URL
 * and waits until the listener's handler has recorded a matching redirect, then returns it as a
 * full URL. _fetch() takes the code from it, posts it to the token endpoint and checks the nonce,
 * after which signIn() passes the token to the admin API. Failures travel as exceptions, many of
 * them OwnerLoginException with a kind the caller can tell apart.
 */
#include "core/admin/owner_login.h"


#include "core/admin/admin_api.h"
#include "core/admin/loopback_listener.h"
#include "core/admin/owner_session.h"
#include "core/admin/session_seal.h"
#include "core/system/endpoints.h"
#include "core/system/errors.h"
#include "core/system/http.h"
#include "core/system/json.h"
#include "core/system/sha256.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

namespace orvik {

// The settings of one run, shared read-only by _fetch() and _windowsBrowser(). Both are static and
// hold it by shared_ptr, so a later change to the OwnerLogin fields, or its destruction, does not
// reach a run under way.
struct OwnerLogin::Attempt {
    QString issuer;
    QString clientId;
    OpenBrowser openBrowser;
    std::function<void()> bringToFront;
    std::chrono::milliseconds redirectWait;
    std::chrono::milliseconds tokenTimeout;
    std::chrono::milliseconds listenerLinger;
    qsizetype listenerMaxHeadBytes;
    std::chrono::milliseconds listenerConnectionTimeout;
};

namespace {

QCoro::Task<bool> openInDefaultBrowser(QUrl url) { co_return QDesktopServices::openUrl(url); }

// The first of several equal keys wins: "state=a&state=b" gives "a". A missing key gives nullopt,
// which callers can tell from a key with an empty value.
std::optional<QString> firstValue(const QList<QPair<QString, QString>>& params, const QString& key) {
    for (const auto& [k, v] : params)
        if (k == key)
            return v;
    return std::nullopt;
}

QByteArray pathOf(const QByteArray& target) {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

// Closes and frees the listener some time after the browser part, whatever its end.
void endListenerLater(LoopbackListener* listener, std::chrono::milliseconds linger) {
    // close() aborts open connections, so the delay gives the browser time to receive its page.
    // With the listener as the context object, the timer does nothing if the listener is destroyed
    // first.
    QTimer::singleShot(linger, listener, [listener] {
        listener->close();
        listener->deleteLater();
    });
}

} // namespace

OwnerLogin::OwnerLogin()
    : issuer(Endpoints::current().oidcIssuer),
      clientId(QStringLiteral("orvikhub")),
      openBrowser(&openInDefaultBrowser),
      bringToFront([] {
          // The hook is looked up at each call, so one installed after this object was built is
          // still used.
          if (auto& hook = defaultBringToFront())
              hook();
      }),
      session(&OwnerSession::instance()) {
    // "/auth" and "/token" are appended to the issuer later, so a slash left here would be
    // doubled. Only the default is trimmed; a value assigned to the field afterwards is used as it
    // is.
    while (issuer.endsWith(QLatin1Char('/')))
        issuer.chop(1);
}

std::function<void()>& OwnerLogin::defaultBringToFront() {
    // Created on first use, so it can be set from any start-up code whatever the initialization
    // order. Callers assign through the returned reference.
    static std::function<void()> hook;
    return hook;
}

std::shared_ptr<const OwnerLogin::Attempt> OwnerLogin::_attempt() const {
    // The values are matched to Attempt's fields by position. Several neighbours have the same
    // type, so swapping two of them would still compile.
    return std::make_shared<const Attempt>(Attempt{issuer, clientId, openBrowser, bringToFront, redirectWait,
                                                   tokenTimeout, listenerLinger, listenerMaxHeadBytes,
                                                   listenerConnectionTimeout});
}

QString OwnerLogin::_b64url(const QByteArray& bytes) {
    // Without padding, 32 bytes become 43 characters and 16 bytes become 22. The URL alphabet has
    // no "+", "/" or "=", so the result passes through _formEncode() unchanged.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray OwnerLogin::_random(int n) { return secureRandomBytes(n); }

QByteArray OwnerLogin::_formEncode(const QList<QPair<QString, QString>>& params) {
    auto encode = [](const QString& text) {
        QByteArray out;
        // Works on UTF-8 bytes, not characters: "a b&c" becomes "a+b%26c", and a two-byte letter
        // becomes two escapes. Padding to two digits turns byte 0x0a into "%0A" rather than "%A".
        for (char c : text.toUtf8()) {
            const uchar u = uchar(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
                u == '_' || u == '*')
                out += c;
            else if (u == ' ')
                out += '+';
            else
                out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        }
        return out;
    };
    QByteArray out;
    for (const auto& [k, v] : params) {
        if (!out.isEmpty())
            out += '&';
        out += encode(k) + '=' + encode(v);
    }
    return out;
}

QByteArray OwnerLogin::_queryOf(const QByteArray& target) {
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return {};
    QByteArray query = target.mid(q + 1);
    const qsizetype hash = query.indexOf('#');
    return hash < 0 ? query : query.left(hash);
}

QList<QPair<QString, QString>> OwnerLogin::_formDecode(const QByteArray& query) {
    QList<QPair<QString, QString>> out;
    auto decode = [](QByteArray part) {
        // Plus signs are replaced before the escapes are decoded, so an escaped plus survives:
        // "a+b%2Bc" gives "a b+c".
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    // Splitting comes before decoding, so an escaped "&" or "=" inside a value does not cut it.
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" gives the key "a" with the value "b=c". A part
        // without "=" is a key with a null value.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            out.append({decode(pair), QString()});
        else
            out.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return out;
}

bool OwnerLogin::nonceMatches(const QString& idToken, const QString& nonce) {
    const QStringList parts = idToken.split(QLatin1Char('.'));
    // A signed token has three dot-separated parts, and the middle one is the JSON payload. A
    // wrong shape, an unreadable payload or a nonce that is not a string gives false, which
    // _fetch() reports as the kind "nonce".
    if (parts.size() != 3)
        return false;
    const auto payload = decodeBase64Url(parts[1].toLatin1());
    if (!payload)
        return false;
    const auto doc = tryParseJson(*payload);
    if (!doc || !doc->is_object())
        return false;
    const auto it = doc->find("nonce");
    return it != doc->end() && it->is_string() && toQString(*it) == nonce;
}

// Puts together fixed texts only; nothing from the request goes into the HTML, so nothing has to
// be escaped. The Cyrillic text relies on the UTF-8 charset declared here and in the reply's
// Content-Type.
QByteArray OwnerLogin::_page(bool ok) {
    const QByteArray heading = ok ? "Вход выполнен · Signed in" : "Вход отменён · Sign-in cancelled";
    const QByteArray ru = ok ? "Вернитесь в Orvik Hub, окно браузера можно закрыть."
                             : "Вернитесь в Orvik Hub и попробуйте ещё раз.";
    const QByteArray en = ok ? "Return to Orvik Hub, you can close this tab." : "Return to Orvik Hub and try again.";
    return "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Orvik Hub</title>\n<style>\n"
           "html,body{height:100%;margin:0}\n"
           "body{display:flex;align-items:center;justify-content:center;background:#0b0d12;color:#e8eaf0;"
           "font:15px system-ui,-apple-system,\"Segoe UI\",Roboto,sans-serif}\n"
           ".card{max-width:420px;padding:32px 36px;border-radius:16px;background:#161a22;"
           "border:1px solid #262c38;text-align:center}\n"
           "h1{font-size:20px;margin:0 0 12px}\np{margin:0;line-height:1.5;color:#b4bac6}\n"
           "</style>\n</head>\n<body>\n<div class=\"card\">\n<h1>" +
           heading + "</h1>\n<p>" + ru + "<br>" + en + "</p>\n</div>\n</body>\n</html>\n";
}

QCoro::Task<> OwnerLogin::signIn(AdminApi& api) {
    // Read before the first suspension, because this object may be gone when the coroutine
    // resumes; nothing after that point touches a member. The api reference is used after it, so
    // the AdminApi must outlive the wait.
    OwnerSession* target = session;
    // Tasks are named before co_await: g++ 12 mishandles temporaries inside a co_await
    // expression.
    auto fetching = _fetch(_attempt());
    const QString idToken = co_await std::move(fetching);
    auto exchanging = api.signIn(idToken);
    const OwnerAuth auth = co_await std::move(exchanging);
    // Success means a session that is active now; one that ended already (a lifetime of 0,
    // a clock far ahead) is a failed sign-in.
    if (!target->start(auth.token, auth.expiresAt, auth.name))
        throw OwnerLoginException(QStringLiteral("exchange"), QStringLiteral("the session has already ended"));
}

// Not a coroutine itself: the settings are copied during the call, before the returned task can be
// suspended.
QCoro::Task<QString> OwnerLogin::fetchIdToken() { return _fetch(_attempt()); }

QCoro::Task<QString> OwnerLogin::_fetch(std::shared_ptr<const Attempt> a) {
    // The verifier stays in this process until the token request; the browser sees only its hash,
    // taken over the encoded text and not the raw 32 bytes. The state ties the redirect to this
    // run, and the nonce ties the ID token to it.
    const QString verifier = _b64url(_random(32));
    const QString challenge = _b64url(Sha256::hash(verifier.toLatin1()));
    const QString state = _b64url(_random(16));
    const QString nonce = _b64url(_random(16));

    // The handler is set once the state is known; the listener is freed by its own timer
    // (or with the application, should the process end before that timer fires).
    auto* listener = new LoopbackListener({}, QCoreApplication::instance());
    listener->maxHeadBytes = a->listenerMaxHeadBytes;
    listener->connectionTimeout = a->listenerConnectionTimeout;
    if (!listener->listen()) {
        // Deleted directly, since the timer that frees the listener is started only in
        // _windowsBrowser().
        delete listener;
        throw HubError(QStringLiteral("The sign-in listener cannot bind 127.0.0.1"));
    }
    // Built after listen(), which is when the port becomes known. The token request repeats this
    // exact string, as the server compares the two.
    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1/callback").arg(listener->port());
    const QByteArray authUrl = a->issuer.toUtf8() + "/auth?" +
                               _formEncode({{"client_id", a->clientId},
                                            {"redirect_uri", redirectUri},
                                            {"response_type", "code"},
                                            {"scope", "openid profile"},
                                            {"code_challenge", challenge},
                                            {"code_challenge_method", "S256"},
                                            {"state", state},
                                            {"nonce", nonce}});

    // The query is already escaped, so it is parsed as encoded text; strict mode rejects a
    // malformed URL instead of repairing it.
    const QUrl authorization = QUrl::fromEncoded(authUrl, QUrl::StrictMode);
    // From here _windowsBrowser() sees to the listener's end, both when it returns and when it
    // throws.
    auto browsing = _windowsBrowser(a, authorization, listener, state);
    const QString redirected = co_await std::move(browsing);
    const auto params = _formDecode(_queryOf(redirected.toUtf8()));
    // Checked before "error" and "code", so neither is believed from a redirect of another run. A
    // missing state is nullopt, which also differs.
    if (firstValue(params, "state") != state)
        throw OwnerLoginException("state", QString());
    // Only "access_denied" counts as the user's own refusal; "server_error", for example, becomes
    // the kind "exchange" with that word as its detail.
    if (const auto error = firstValue(params, "error"))
        throw OwnerLoginException(*error == QLatin1String("access_denied") ? "cancelled" : "exchange", *error);
    const auto code = firstValue(params, "code");
    if (!code)
        throw OwnerLoginException("exchange", "no code");

    // Lives in the coroutine frame, so it outlasts the awaited request that uses it.
    QNetworkAccessManager client;
    QNetworkRequest request = vendorRequest(QUrl(a->issuer + QStringLiteral("/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = _formEncode({{"grant_type", "authorization_code"},
                                         {"code", *code},
                                         {"redirect_uri", redirectUri},
                                         {"client_id", a->clientId},
                                         {"code_verifier", verifier}});
    auto exchange = httpExchange(client, request, QByteArrayLiteral("POST"), body, a->tokenTimeout,
                                 kMaxAdminAnswerBytes);
    const HttpResponse r = co_await std::move(exchange);
    // Size and transport failures are sorted out first; the status and body mean something only
    // once a whole answer has arrived.
    if (r.tooLarge())
        throw OwnerLoginException("exchange", QStringLiteral("answer too large"));
    if (!r.answered())
        throw OwnerLoginException("network", r.timedOut() ? QStringLiteral("timeout") : r.errorText);
    if (r.status != 200)
        throw OwnerLoginException("exchange", QString::fromUtf8(r.body));
    const Json doc = parseJson(r.body);
    if (!doc.is_object())
        throw TypeError(QStringLiteral("Ожидался объект"));
    const auto it = doc.find("id_token");
    // A missing or null token is a failed exchange, while a value of another type, such as a
    // number, is a TypeError.
    if (it == doc.end() || it->is_null())
        throw OwnerLoginException("exchange", "no id_token");
    if (!it->is_string())
        throw TypeError(QStringLiteral("Не строка: id_token"));
    const QString idToken = toQString(*it);
    if (!nonceMatches(idToken, nonce))
        throw OwnerLoginException("nonce", QString());
    co_return idToken;
}

QCoro::Task<QString> OwnerLogin::_windowsBrowser(std::shared_ptr<const Attempt> a, QUrl authUrl,
                                                 LoopbackListener* listener, QString state) {
    struct Taken {
        std::optional<QByteArray> target;
    };
    // Shared with the handler, which stays installed while the listener lingers and can therefore
    // run after this coroutine has ended.
    auto taken = std::make_shared<Taken>();
    QPointer<LoopbackListener> guard(listener);
    // Checks and records before anything is written back: the first valid redirect wins.
    listener->setHandler([taken, state, guard](const QByteArray&, const QByteArray& target) {
        const auto params = _formDecode(_queryOf(target));
        // A second redirect gets 400 even with the right state, as does a request for another
        // path, such as the browser asking for an icon.
        if (pathOf(target) != "/callback" || taken->target || firstValue(params, "state") != state)
            return LoopbackReply{400, {}, {}};
        taken->target = target;
        // Queued, so the signal goes out after the handler has returned and its reply has been
        // written; the waiting coroutine never resumes inside the handler.
        QMetaObject::invokeMethod(
            guard.data(), [guard, target] { if (guard) guard->notifyRedirect(target); }, Qt::QueuedConnection);
        // A redirect that carries "error" is still a valid end of the browser part: it gets status
        // 200 with the "cancelled" page and is recorded like a success.
        return LoopbackReply{200, "text/html; charset=utf-8", _page(!firstValue(params, "error").has_value())};
    });

    try {
        // The handler is in place before the browser starts, because the redirect may arrive while
        // this call is still pending.
        auto opening = a->openBrowser(authUrl);
        const bool opened = co_await std::move(opening);
        if (!opened)
            throw OwnerLoginException("cancelled", "browser");
        // The signal is not repeated, so waiting for it after the redirect was recorded could last
        // until the timeout.
        if (!taken->target) {
            auto waiting = qCoro(listener, &LoopbackListener::redirected, a->redirectWait);
            const auto got = co_await std::move(waiting);
            // The recorded target decides, not the signal: a redirect taken just as the wait ran
            // out still counts.
            if (!got && !taken->target)
                throw OwnerLoginException("cancelled", "timeout");
        }
    } catch (...) {
        endListenerLater(listener, a->listenerLinger);
        throw;
    }
    // Read while the server is still listening; a closed one reports port 0.
    const quint16 port = listener->port();
    endListenerLater(listener, a->listenerLinger);
    // Raising the window is an extra, so its failure must not lose a redirect already accepted.
    try {
        if (a->bringToFront)
            a->bringToFront();
    } catch (...) {
    }
    // The target is set on both ways here, by the check before the wait or the one after it. The
    // listener lets only visible ASCII through, so the Latin-1 conversion loses nothing.
    co_return QStringLiteral("http://127.0.0.1:%1").arg(port) + QString::fromLatin1(*taken->target);
}

} // namespace orvik
