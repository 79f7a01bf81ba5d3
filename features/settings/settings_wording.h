#pragma once

#include <QString>

namespace orvik {

// The autostart row's title in the current language: what "start with the session" is
// called on this platform.
QString autostartRowTitle();

} // namespace orvik
