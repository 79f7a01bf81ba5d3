#pragma once

#include <QString>

#include <exception>

namespace orvik {

// The user-facing text for a failure of an install, update, uninstall, launch or the hub's
// own update, in the language in force now.
QString installErrorText(std::exception_ptr error);

} // namespace orvik
