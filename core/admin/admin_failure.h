#pragma once

#include "core/system/api_failure.h"

#include <QString>

#include <optional>

namespace orvik {

enum class AdminError {
    unauthorized,
    notOwner,
    confirmRequired,
    ipChangeUnknown,
    rateLimited,
    badRequest,
    actionFailed,
    server,
    network,
};

// Every failing admin call raises this; message() is ready to show.
class AdminFailure : public ApiFailure {
public:
    explicit AdminFailure(AdminError error, const std::optional<QString>& serverMessage = std::nullopt)
        : ApiFailure(_text(error, serverMessage)) {}

    // The user-facing text in the language in force now. The server's own message is
    // used only for rate limiting and failed actions, and only when it is not empty.
    static QString _text(AdminError error, const std::optional<QString>& serverMessage);
};

} // namespace orvik
