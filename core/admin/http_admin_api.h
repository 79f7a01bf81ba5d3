#pragma once

#include "core/admin/admin_api.h"
#include "core/admin/admin_failure.h"
#include "core/system/json.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <chrono>
#include <optional>

namespace orvik {

class OwnerSession;

// The admin API over HTTPS under the status API base.
class HttpAdminApi : public AdminApi {
public:
    // `baseUrl` defaults to statusApiBase; `session` to OwnerSession::instance().
    explicit HttpAdminApi(std::optional<QUrl> baseUrl = std::nullopt, OwnerSession* session = nullptr);

    QCoro::Task<ServerInfo> server() override;
    QCoro::Task<QList<LogLine>> log() override;
    QCoro::Task<ActionResult> restart(QString unit) override;
    QCoro::Task<ActionResult> changeIp(std::int64_t confirmAmountRub) override;
    QCoro::Task<ActionResult> rknCheck() override;
    QCoro::Task<OwnerAuth> signIn(QString idToken) override;
    QCoro::Task<> signOut() override;

    // Deadlines over the whole exchange; tests shorten them.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(20)};
    std::chrono::milliseconds actionTimeout{std::chrono::seconds(320)};

    struct SendOptions {
        bool auth = true;
        std::optional<OrderedJson> body;
        AdminError netError = AdminError::network;
        std::optional<std::chrono::milliseconds> timeout; // none: requestTimeout
    };
    // One request; gives the answer's object, or none for an empty 2xx body.
    QCoro::Task<std::optional<Json>> _send(QByteArray method, QString path, SendOptions options);

    // A 2xx body: none when empty, else a JSON object (AdminFailure server otherwise).
    static std::optional<Json> _answerOf(const QByteArray& body);
    struct ErrorReply {
        AdminError error = AdminError::server;
        std::optional<QString> message;
    };
    // Any other answer: {"error": {"code": …, "message": …}} decides, then the status;
    // whatever does not fit the error body counts as absent.
    static ErrorReply _errorOf(int status, const QByteArray& body);

private:
    QCoro::Task<ActionResult> _action(OrderedJson body);

    QUrl _base;
    OwnerSession* _session;
    QNetworkAccessManager _client;
};

} // namespace orvik
