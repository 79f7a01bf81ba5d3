/*
 * Plays the vendor's OpenID Connect provider: an authorization code flow with PKCE. A valid
 * authorization request is either decided at once by the scenario's "auto" value or parked in
 * _pending until the posted form names its rid; both ways meet in _redirectWithCode, which stores
 * a Code in _codes unless access is denied. The token request finds that code, spends it, checks
 * it against the redirect URI and verifier, and answers with an ID token signed by _idSk.
 * _verifyIdToken checks such tokens with _idPk, the key that the key set publishes. The
 * authorization, decision and token handlers write their outcomes to _oidcLog.
 */
#include "simulator.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include <sodium.h>

namespace vendorsim {
namespace {

// The one client id that both the authorization and token endpoints accept. It is also the
// audience written into ID tokens and demanded of them.
const QString clientId = QStringLiteral("orvikhub");
// The pattern only limits the port to five digits, so 0 and 99999 still match; _oidcAuth checks
// the range itself.
const QRegularExpression loopbackRedirect(QStringLiteral("^http://127\\.0\\.0\\.1:([0-9]{1,5})/callback$"));
// A SHA-256 digest is 256 bits, and at 6 bits a character that takes 43 unpadded base64url
// characters.
const QRegularExpression challengeForm(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
const QRegularExpression verifierForm(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
// Seconds from issuing a code until the token endpoint turns it down.
constexpr int codeLifetimeSec = 120;
// Seconds that a parked request may wait for the user's choice. The age is looked at when the form
// arrives.
constexpr int pendingLifetimeSec = 600;

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// The title is escaped here, but inner goes in as HTML, so callers must escape any text they put
// into it. Both values are passed in one arg() call, so a "%1" or "%2" inside either of them is
// not filled in again.
QByteArray page(const QString& title, const QString& inner) {
    return (QStringLiteral(
                "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
                "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title><style>"
                "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
                "background:#0b0d12;color:#e8eaf0;font:15px system-ui,sans-serif}"
                ".card{background:#161a22;border:1px solid #2a3040;border-radius:14px;padding:28px 32px;max-width:440px}"
                "h1{font-size:20px;margin:0 0 8px}p{color:#a9b0c0}button{display:block;width:100%;margin:10px 0;"
                "padding:11px;border-radius:9px;border:1px solid #3a4256;background:#222838;color:#e8eaf0;font-size:15px;"
                "cursor:pointer}button.primary{background:#3b6cf6;border-color:#3b6cf6}"
                "</style></head><body><div class=\"card\">%2</div></body></html>\n")
                .arg(esc(title), inner))
        .toUtf8();
}

// Shown in the browser when the redirect URI cannot be used for the answer, or when a decision no
// longer has a request to belong to.
HttpResponse errorPage(const QString& why) {
    return HttpResponse::text(400, page("Orvik ID", "<h1>Ошибка запроса входа · Bad sign-in request</h1><p>" + esc(why) + "</p>"),
                              "text/html; charset=utf-8");
}

// Encodes everything but unreserved characters, so a value such as "a&b" travels as "a%26b" and
// cannot start a new query parameter.
QString pct(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

HttpResponse redirect(const QString& to) {
    HttpResponse r = HttpResponse::empty(302);
    r.headers.emplace_back("Location", to.toUtf8());
    // The Location can carry a code or state, so it must not be kept in a cache.
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// Appends "?error=" directly, which is right only for a redirect URI without a query of its own;
// the loopback pattern guarantees that. Without a state the parameter is left out instead of being
// sent empty.
HttpResponse redirectError(const QString& redirectUri, const QString& error, const QString& description,
                           const std::optional<QString>& state) {
    QString to = redirectUri + "?error=" + pct(error) + "&error_description=" + pct(description);
    if (state)
        to += "&state=" + pct(*state);
    return redirect(to);
}

HttpResponse tokenError(int status, const char* error, const QString& description) {
    HttpResponse r = HttpResponse::json(status, dump(Json{{"error", error}, {"error_description", toStd(description)}}));
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// The argument counts random bytes, not characters: 32 bytes become 43 characters of base64url
// text.
QString randomText(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(bytes));
    return QString::fromLatin1(b64url(raw));
}

} // namespace

HttpResponse Simulator::_oidcAuth(const HttpRequest& req) {
    const Params& q = req.query;
    Json entry{{"at", iso(QDateTime::currentDateTimeUtc())}, {"type", "auth"}};
    // A missing parameter is logged as null, which keeps it apart from one that was sent empty.
    for (const char* k : {"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                          "code_challenge_method", "state", "nonce"})
        entry[k] = param(q, k) ? Json(toStd(*param(q, k))) : Json(nullptr);
    // The log receives a copy of entry, so ok and error have to be set before the push.
    auto refuse = [&](const QString& why) {
        entry["ok"] = false;
        entry["error"] = toStd(why);
        _oidcLog.push_back(entry);
    };
    // param yields a single value even if a name came twice, so repeats are refused before any
    // value is acted on. The answer is a page because redirect_uri may itself be the repeated one.
    for (const char* k : {"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                          "code_challenge_method", "state", "nonce"})
        if (paramCount(q, k) > 1) {
            refuse(QStringLiteral("parameter %1 repeated").arg(k));
            return errorPage(QStringLiteral("Параметр %1 повторяется · parameter %1 is repeated").arg(k));
        }
    // Without a known client and a loopback redirect URI nothing may be redirected anywhere.
    if (param(q, "client_id") != clientId) {
        refuse("unknown client_id");
        return errorPage("Неизвестный client_id · unknown client_id");
    }
    const QString redirectUri = param(q, "redirect_uri").value_or(QString());
    const auto m = loopbackRedirect.match(redirectUri);
    // Five digits cannot overflow toInt, but 65536 to 99999 pass the pattern and are stopped here.
    // The leading zero test refuses spellings such as "08080", which would otherwise name port
    // 8080 in a second way.
    if (!m.hasMatch() || m.captured(1).toInt() < 1 || m.captured(1).toInt() > 65535 || m.captured(1).startsWith(u'0')) {
        refuse("redirect_uri is not http://127.0.0.1:PORT/callback");
        return errorPage("redirect_uri должен быть http://127.0.0.1:ПОРТ/callback · redirect_uri must be "
                         "http://127.0.0.1:PORT/callback");
    }
    const auto state = param(q, "state");
    // Usable only from here on, once the redirect URI has passed its check. An empty state is
    // treated like a missing one and is not echoed.
    auto fail = [&](const QString& error, const QString& why) {
        refuse(error + ": " + why);
        return redirectError(redirectUri, error, why, state && !state->isEmpty() ? state : std::nullopt);
    };
    // A missing parameter is an empty optional, which compares unequal to any text, so absence is
    // refused along with a wrong value.
    if (param(q, "response_type") != QStringLiteral("code"))
        return fail("unsupported_response_type", "response_type must be code");
    // The scope is compared word by word: "openid profile" passes, "openid2" does not.
    if (!param(q, "scope").value_or(QString()).split(u' ').contains(QStringLiteral("openid")))
        return fail("invalid_scope", "scope must include openid");
    if (param(q, "code_challenge_method") != QStringLiteral("S256"))
        return fail("invalid_request", "code_challenge_method must be S256");
    if (!challengeForm.match(param(q, "code_challenge").value_or(QString())).hasMatch())
        return fail("invalid_request", "code_challenge must be 43 base64url characters");
    if (!state || state->isEmpty())
        return fail("invalid_request", "state is required");
    if (param(q, "nonce").value_or(QString()).isEmpty())
        return fail("invalid_request", "nonce is required");

    // The dereferences rely on the checks above, each of which fails for a missing parameter.
    // Dropping one of those checks makes the matching dereference undefined. The time stored last
    // is the start of the pending lifetime.
    AuthRequest ar{clientId, redirectUri, *param(q, "code_challenge"), *state, *param(q, "nonce"),
                   *param(q, "scope"), QDateTime::currentDateTimeUtc()};
    entry["ok"] = true;
    // With "auto" set no page is shown: "owner" or "other" leads straight to a code, and any other
    // non-empty text ends as access_denied.
    const std::string automatic = _scenario.doc.value("oidc", Json::object()).value("auto", std::string());
    if (!automatic.empty()) {
        entry["auto"] = automatic;
        _oidcLog.push_back(entry);
        return _redirectWithCode(ar, QString::fromStdString(automatic));
    }
    _oidcLog.push_back(entry);
    // The form carries only this random key. The checked parameters stay in _pending, so what
    // comes back from the browser cannot change them.
    const QString rid = randomText(16);
    _pending.insert(rid, ar);
    // The account names come from the scenario and are escaped below, since they land in both
    // attributes and text.
    const Json owner = _account("owner"), other = _account("other");
    const QString inner =
        "<h1>Orvik ID</h1><p>Orvik Hub просит войти в ваш аккаунт.<br>Orvik Hub asks to sign in to your account.</p>"
        "<form method=\"post\" action=\"/oidc/auth/decide\"><input type=\"hidden\" name=\"rid\" value=\"" + rid + "\">"
        "<button class=\"primary\" type=\"submit\" name=\"choice\" value=\"owner\" title=\"" + esc(str(owner, "name")) +
        "\">Sign in as owner</button>"
        "<button type=\"submit\" name=\"choice\" value=\"other\" title=\"" + esc(str(other, "name")) +
        "\">Sign in as someone else</button>"
        "<button type=\"submit\" name=\"choice\" value=\"deny\">Deny</button></form>"
        "<p>Владелец: " + esc(str(owner, "name")) + " · другой аккаунт: " + esc(str(other, "name")) + "</p>";
    HttpResponse r = HttpResponse::text(200, page("Orvik ID", inner), "text/html; charset=utf-8");
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

HttpResponse Simulator::_oidcDecide(const HttpRequest& req) {
    const Params form = parseForm(req.body);
    const QString rid = param(form, "rid").value_or(QString());
    const auto it = _pending.find(rid);
    // An unknown rid and an outdated one get the same page. An age of exactly 600 seconds still
    // passes.
    if (it == _pending.end() || it->created.secsTo(QDateTime::currentDateTimeUtc()) > pendingLifetimeSec) {
        if (it != _pending.end())
            _pending.erase(it);
        return errorPage("Запрос входа устарел, начните вход в Orvik Hub заново · The sign-in request has expired");
    }
    // Copied first because erase invalidates the iterator. Removing the request makes the form
    // good for one post, so submitting it again gives the expired page.
    const AuthRequest ar = *it;
    _pending.erase(it);
    const QString choice = param(form, "choice").value_or(QString());
    _oidcLog.push_back(Json{{"at", iso(QDateTime::currentDateTimeUtc())}, {"type", "decision"}, {"choice", toStd(choice)}});
    return _redirectWithCode(ar, choice);
}

// Anything but "owner" or "other" counts as a denial, including the form's "deny" and a choice
// that was not sent.
HttpResponse Simulator::_redirectWithCode(const AuthRequest& ar, const QString& who) {
    if (who != "owner" && who != "other")
        return redirectError(ar.redirectUri, "access_denied", "The user denied the request", ar.state);
    const Json account = _account(who);
    // Subject and name are fixed when the code is issued, so loading another scenario before the
    // exchange does not change whom the ID token describes.
    Code c{ar, str(account, "subject"), str(account, "name"), QDateTime::currentDateTimeUtc().addSecs(codeLifetimeSec)};
    const QString code = randomText(32);
    _codes.insert(code, c);
    return redirect(ar.redirectUri + "?code=" + pct(code) + "&state=" + pct(ar.state));
}

HttpResponse Simulator::_oidcToken(const HttpRequest& req) {
    // pkceMatched stays null until the verifier has been compared, so the log tells "not reached"
    // from "did not match".
    Json entry{{"at", iso(QDateTime::currentDateTimeUtc())}, {"type", "token"}, {"pkceMatched", nullptr}};
    auto refuse = [&](int status, const char* error, const QString& why) {
        entry["ok"] = false;
        entry["error"] = std::string(error) + ": " + toStd(why);
        _oidcLog.push_back(entry);
        return tokenError(status, error, why);
    };
    if (!req.header("content-type").toLower().startsWith("application/x-www-form-urlencoded"))
        return refuse(400, "invalid_request", "content-type must be application/x-www-form-urlencoded");
    const Params form = parseForm(req.body);
    // A client secret or Authorization header is only noted in the log; it has no influence on the
    // result.
    entry["clientSecretSent"] = param(form, "client_secret").has_value() || req.hasHeader("authorization");
    for (const char* k : {"grant_type", "code", "redirect_uri", "client_id", "code_verifier"}) {
        entry[k] = param(form, k) ? Json(toStd(*param(form, k))) : Json(nullptr);
        // The loop ends at the first repeat, so names later in the list are absent from that log
        // entry instead of null.
        if (paramCount(form, k) > 1)
            return refuse(400, "invalid_request", QStringLiteral("parameter %1 repeated").arg(k));
    }
    if (param(form, "grant_type") != QStringLiteral("authorization_code"))
        return refuse(400, "unsupported_grant_type", "grant_type must be authorization_code");
    if (param(form, "client_id") != clientId)
        return refuse(401, "invalid_client", "unknown client_id");
    const QString codeText = param(form, "code").value_or(QString());
    // The refusals above leave the code unspent. Once the code is found here, one attempt uses it
    // up.
    auto it = _codes.find(codeText);
    if (it == _codes.end())
        return refuse(400, "invalid_grant", "unknown code");
    if (it->used)
        return refuse(400, "invalid_grant", "code already used");
    it->used = true;  // single use, even when this exchange fails
    const Code code = *it;
    // A code is expired at the very second it runs out. As it is already marked used, a second
    // late attempt is told "code already used", not "code expired".
    if (code.expiresAt <= QDateTime::currentDateTimeUtc())
        return refuse(400, "invalid_grant", "code expired");
    // Logged before the comparison can refuse, so the entry shows the result either way.
    entry["redirectUriMatched"] = param(form, "redirect_uri") == code.request.redirectUri;
    if (param(form, "redirect_uri") != code.request.redirectUri)
        return refuse(400, "invalid_grant", "redirect_uri differs from the authorization request");
    const QString verifier = param(form, "code_verifier").value_or(QString());
    // This is the S256 transform: base64url of the SHA-256 of the verifier's characters. toLatin1
    // loses nothing that matters, because a verifier with characters outside the allowed set fails
    // verifierForm below.
    const QString derived = QString::fromLatin1(
        b64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
    const bool matched = verifierForm.match(verifier).hasMatch() && derived == code.request.challenge;
    entry["pkceMatched"] = matched;
    if (!matched)
        return refuse(400, "invalid_grant", "code_verifier does not match code_challenge");
    entry["ok"] = true;
    entry["subject"] = toStd(code.subject);
    _oidcLog.push_back(entry);
    // The access token is fresh random text that this handler does not store. Its 600 seconds
    // equal the lifetime of the ID token.
    HttpResponse r = HttpResponse::json(200, dump(Json{{"access_token", toStd(randomText(32))},
                                                       {"token_type", "Bearer"},
                                                       {"expires_in", 600},
                                                       {"scope", toStd(code.request.scope)},
                                                       {"id_token", _idToken(code).toStdString()}}));
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("Pragma", "no-cache");
    return r;
}

QByteArray Simulator::_idToken(const Code& code) const {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The kid must stay equal to the one in _oidcJwks, or clients cannot find the key for the
    // signature.
    const Json header{{"alg", "EdDSA"}, {"typ", "JWT"}, {"kid", "dev-local-id"}};
    // The nonce comes from the authorization request, which lets the client tie this token to the
    // sign-in it started.
    const Json payload{{"iss", toStd(_base() + "oidc")}, {"sub", toStd(code.subject)}, {"aud", toStd(clientId)},
                       {"iat", now}, {"auth_time", now}, {"exp", now + 600},
                       {"nonce", toStd(code.request.nonce)}, {"name", toStd(code.name)}};
    // The signature covers the encoded text, dot included, so exactly these bytes must be sent.
    const QByteArray input = b64url(dump(header)) + '.' + b64url(dump(payload));
    unsigned char sig[crypto_sign_BYTES];
    // The length output can be null because a detached Ed25519 signature has a fixed size.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size()),
                         reinterpret_cast<const unsigned char*>(_idSk.constData()));
    return input + '.' + b64url(QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES));
}

// Checks form, then signature, then claims, so no claim is judged before the signature holds. On
// failure the reason is written through why, which must not be null; on success it is left alone.
std::optional<Json> Simulator::_verifyIdToken(const QByteArray& token, QString* why) const {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) {
        *why = "не JWT";
        return std::nullopt;
    }
    const auto header = fromB64url(parts[0]);
    const auto payload = fromB64url(parts[1]);
    const auto sig = fromB64url(parts[2]);
    const auto h = header ? parseObject(*header) : std::nullopt;
    const auto claims = payload ? parseObject(*payload) : std::nullopt;
    // The size must be checked before verifying, since libsodium reads a fixed number of signature
    // bytes whatever the array holds.
    if (!h || !claims || !sig || sig->size() != crypto_sign_BYTES || str(*h, "alg") != "EdDSA") {
        *why = "не разбирается";
        return std::nullopt;
    }
    // Uses the received text as it came. Encoding the parsed JSON again could change key order or
    // spacing and break the signature.
    const QByteArray input = parts[0] + '.' + parts[1];
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->constData()),
                                    reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size()),
                                    reinterpret_cast<const unsigned char*>(_idPk.constData())) != 0) {
        *why = "подпись не сходится";
        return std::nullopt;
    }
    // The issuer contains the port, so a token made by a simulator on another port is refused
    // here.
    if (str(*claims, "iss") != _base() + "oidc" || str(*claims, "aud") != clientId) {
        *why = "чужой издатель или получатель";
        return std::nullopt;
    }
    // The type test comes before get, which would throw on a string. A token whose exp equals the
    // current second already counts as expired.
    if (!claims->contains("exp") || !(*claims)["exp"].is_number_integer() ||
        (*claims)["exp"].get<qint64>() <= QDateTime::currentSecsSinceEpoch()) {
        *why = "срок истёк";
        return std::nullopt;
    }
    return claims;
}

HttpResponse Simulator::_oidcDiscovery() const {
    // Must be the same text as the iss claim, since clients compare the two. The paths added to it
    // have to match the route table in _endpointOf.
    const std::string issuer = toStd(_base() + "oidc");
    return HttpResponse::json(200, dump(Json{{"issuer", issuer},
                                             {"authorization_endpoint", issuer + "/auth"},
                                             {"token_endpoint", issuer + "/token"},
                                             {"jwks_uri", issuer + "/jwks"},
                                             {"response_types_supported", Json::array({"code"})},
                                             {"grant_types_supported", Json::array({"authorization_code"})},
                                             {"subject_types_supported", Json::array({"public"})},
                                             {"id_token_signing_alg_values_supported", Json::array({"EdDSA"})},
                                             {"code_challenge_methods_supported", Json::array({"S256"})},
                                             {"token_endpoint_auth_methods_supported", Json::array({"none"})},
                                             {"scopes_supported", Json::array({"openid", "profile"})}}));
}

HttpResponse Simulator::_oidcJwks() const {
    // Publishes only the public half of the identity key, under the kid used in the token header.
    return HttpResponse::json(200, dump(Json{{"keys", Json::array({Json{{"kty", "OKP"},
                                                                         {"crv", "Ed25519"},
                                                                         {"kid", "dev-local-id"},
                                                                         {"use", "sig"},
                                                                         {"alg", "EdDSA"},
                                                                         {"x", b64url(_idPk).toStdString()}}})}}));
}

} // namespace vendorsim
