#pragma once

#include "core/admin/admin_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>

namespace orvik {

// The owner's admin API. Every failure is an AdminFailure unless a 2xx answer breaks the
// models' rules (then the platform's FormatError or TypeError).
class AdminApi {
public:
    virtual ~AdminApi() = default;

    virtual QCoro::Task<ServerInfo> server() = 0;
    virtual QCoro::Task<QList<LogLine>> log() = 0;
    virtual QCoro::Task<ActionResult> restart(QString unit) = 0;
    virtual QCoro::Task<ActionResult> changeIp(std::int64_t confirmAmountRub) = 0;
    virtual QCoro::Task<ActionResult> rknCheck() = 0;
    // Sent without the session token.
    virtual QCoro::Task<OwnerAuth> signIn(QString idToken) = 0;
    // Never fails for the caller.
    virtual QCoro::Task<> signOut() = 0;

    // The process-wide HttpAdminApi, created on first use.
    static AdminApi& instance();
};

// The one AdminApi of the Server screen and the owner sign-in line.
AdminApi& adminApiForApp();

} // namespace orvik
