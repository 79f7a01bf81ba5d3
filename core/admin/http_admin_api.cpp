/*
 * Carries the admin calls as JSON over HTTP and turns each outcome into a model or a failure. The
 * public operations choose a path and, where needed, a body, then all pass through _send, which
 * adds the owner's token, applies a deadline and a size cap, and sorts the answer by status. A 2xx
 * body goes on to the models; for another status the error kind comes from the body's code or,
 * failing that, from the status. The owner session is shared state: it supplies the token and is
 * cleared when the server refuses that same token.
 */
#include "core/admin/http_admin_api.h"

#include "core/admin/owner_session.h"
#include "core/system/endpoints.h"
#include "core/system/errors.h"
#include "core/system/http.h"

namespace orvik {
namespace {

struct ErrorBody {
    std::optional<std::string> code;
    std::optional<QString> message;
};

// A body that is not a JSON object, such as an HTML error page, gives an empty result, which
// leaves the decision to the status.
ErrorBody readErrorBody(const QByteArray& body) {
    ErrorBody e;
    const auto doc = tryParseJson(body);
    if (!doc || !doc->is_object())
        return e;
    const auto err = doc->find("error");
    if (err == doc->end() || !err->is_object())
        return e;
    const auto code = err->find("code");
    // A code of another type, such as a number, drops the message as well. A missing or null code
    // still lets the message through.
    if (code != err->end() && !code->is_string() && !code->is_null())
        return e;
    if (code != err->end() && code->is_string())
        e.code = code->get<std::string>();
    const auto message = err->find("message");
    if (message != err->end() && message->is_string())
        e.message = toQString(*message);
    return e;
}

// The code wins over the status: RATE_LIMITED with status 400 gives rateLimited. An unknown code
// falls through, so with status 403 it gives notOwner. A 400 without a known code is reported as
// server, not badRequest.
AdminError errorFor(const std::optional<std::string>& code, int status) {
    if (code) {
        if (*code == "UNAUTHORIZED")
            return AdminError::unauthorized;
        if (*code == "NOT_OWNER")
            return AdminError::notOwner;
        if (*code == "CONFIRM_REQUIRED")
            return AdminError::confirmRequired;
        if (*code == "RATE_LIMITED")
            return AdminError::rateLimited;
        if (*code == "BAD_REQUEST")
            return AdminError::badRequest;
        if (*code == "ACTION_FAILED")
            return AdminError::actionFailed;
    }
    switch (status) {
    case 401: return AdminError::unauthorized;
    case 403: return AdminError::notOwner;
    case 409: return AdminError::confirmRequired;
    case 429: return AdminError::rateLimited;
    default: return AdminError::server;
    }
}

// Operations that build a model need an object.
const Json& needObject(const std::optional<Json>& result) {
    if (!result)
        throw TypeError(QStringLiteral("Пустой ответ сервера"));
    return *result;
}

} // namespace

// The session is borrowed, not owned, so one passed in must outlive this object.
HttpAdminApi::HttpAdminApi(std::optional<QUrl> baseUrl, OwnerSession* session)
    : _base(baseUrl ? *baseUrl : QUrl(Endpoints::current().statusApiBase)),
      _session(session ? session : &OwnerSession::instance()) {}

// The parameters are taken by value because the coroutine keeps using them after it suspends, when
// the caller's own variables may be gone.
QCoro::Task<std::optional<Json>> HttpAdminApi::_send(QByteArray method, QString path, SendOptions options) {
    // The paths are relative, so the base needs its trailing slash: /api/ gives /api/admin/server,
    // but /api gives /admin/server.
    QNetworkRequest request = vendorRequest(_base.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::optional<QString> sentToken;
    if (options.auth) {
        // Kept past the await, to be compared with the session's token if the server refuses this
        // one. With no token the call fails before anything is sent.
        sentToken = _session->token();
        if (!sentToken)
            throw AdminFailure(AdminError::unauthorized);
        request.setRawHeader("authorization", "Bearer " + sentToken->toUtf8());
    }
    QByteArray body;
    if (method == "POST" && options.body)
        body = dumpCompact(*options.body);
    // Tasks are named before co_await: g++ 12 mishandles temporaries inside a co_await
    // expression.
    auto exchange = httpExchange(_client, request, method, body, options.timeout.value_or(requestTimeout),
                                 kMaxAdminAnswerBytes);
    const HttpResponse r = co_await std::move(exchange);
    // An oversized answer is an unusable answer, whatever its status.
    if (r.tooLarge())
        throw AdminFailure(AdminError::server);
    // No answer arrived, so the operation's own netError decides what the owner is told.
    if (!r.answered())
        throw AdminFailure(options.netError);
    if (r.status >= 200 && r.status <= 299)
        co_return _answerOf(r.body);
    const ErrorReply e = _errorOf(r.status, r.body);
    // Only the session whose token was refused ends: the owner may have signed in anew
    // while this request was out.
    if (e.error == AdminError::unauthorized && options.auth && _session->token() == sentToken)
        _session->clear();
    throw AdminFailure(e.error, e.message);
}

std::optional<Json> HttpAdminApi::_answerOf(const QByteArray& body) {
    if (body.isEmpty())
        return std::nullopt;
    auto doc = tryParseJson(body);
    if (!doc || !doc->is_object())
        throw AdminFailure(AdminError::server);
    // Moves the parsed tree out instead of copying it.
    return std::move(*doc);
}

HttpAdminApi::ErrorReply HttpAdminApi::_errorOf(int status, const QByteArray& body) {
    const ErrorBody e = readErrorBody(body);
    return {errorFor(e.code, status), e.message};
}

QCoro::Task<ServerInfo> HttpAdminApi::server() {
    auto sending = _send("GET", QStringLiteral("admin/server"), {});
    const auto result = co_await std::move(sending);
    co_return ServerInfo::fromJson(needObject(result));
}

QCoro::Task<QList<LogLine>> HttpAdminApi::log() {
    auto sending = _send("GET", QStringLiteral("admin/log?limit=50"), {});
    const auto result = co_await std::move(sending);
    co_return LogLine::listFromJson(needObject(result));
}

QCoro::Task<ActionResult> HttpAdminApi::_action(OrderedJson body) {
    SendOptions options;
    options.timeout = actionTimeout;
    // Losing the answer does not prove that the IP change did not start, so the failure says to
    // check the IP instead of reporting no connection.
    if (body.value("action", std::string()) == "change-ip")
        options.netError = AdminError::ipChangeUnknown;
    // Must stay below the action check, which reads the body before it is moved away.
    options.body = std::move(body);
    auto sending = _send("POST", QStringLiteral("admin/actions"), std::move(options));
    const auto result = co_await std::move(sending);
    co_return ActionResult::fromJson(needObject(result));
}

// Not a coroutine itself: it builds the body at once and returns the task of _action, which owns
// that body.
QCoro::Task<ActionResult> HttpAdminApi::restart(QString unit) {
    OrderedJson body = OrderedJson::object();
    body["action"] = "restart";
    body["unit"] = toStd(unit);
    return _action(std::move(body));
}

QCoro::Task<ActionResult> HttpAdminApi::changeIp(std::int64_t confirmAmountRub) {
    OrderedJson body = OrderedJson::object();
    body["action"] = "change-ip";
    body["confirmAmountRub"] = confirmAmountRub;
    return _action(std::move(body));
}

QCoro::Task<ActionResult> HttpAdminApi::rknCheck() {
    OrderedJson body = OrderedJson::object();
    body["action"] = "rkn-check";
    return _action(std::move(body));
}

QCoro::Task<OwnerAuth> HttpAdminApi::signIn(QString idToken) {
    SendOptions options;
    // No token is needed before signing in, and a 401 here leaves any existing session alone. The
    // new token is only returned, not stored.
    options.auth = false;
    options.body = OrderedJson::object();
    (*options.body)["idToken"] = toStd(idToken);
    auto sending = _send("POST", QStringLiteral("auth/orvikid"), std::move(options));
    const auto result = co_await std::move(sending);
    co_return OwnerAuth::fromJson(needObject(result));
}

QCoro::Task<> HttpAdminApi::signOut() {
    try {
        auto sending = _send("POST", QStringLiteral("auth/logout"), {});
        // The result is not read, so an empty 2xx body is fine. Having no token or no connection
        // also ends quietly in the catch below.
        co_await std::move(sending);
    } catch (const AdminFailure&) {
    }
}

AdminApi& AdminApi::instance() {
    // Never deleted, so no destructor runs at process exit, when the Qt application object may
    // already be gone.
    static HttpAdminApi* api = new HttpAdminApi();
    return *api;
}

AdminApi& adminApiForApp() {
    static AdminApi* api = &AdminApi::instance();
    return *api;
}

} // namespace orvik
