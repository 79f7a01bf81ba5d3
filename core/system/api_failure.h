#pragma once

#include "core/system/errors.h"

namespace orvik {

// A failure of the vendor's API; `message()` is ready to show, in the language in force
// when it was raised. AdminFailure is a kind of it.
class ApiFailure : public HubError {
public:
    using HubError::HubError;
};

} // namespace orvik
