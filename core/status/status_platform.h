#pragma once

#include <QString>

namespace orvik {

// The platform name the network report carries: "windows" on Windows, "linux" elsewhere.
QString statusReportPlatform();

// The hub version the network report carries, before the x.y.z rule is applied.
QString statusReportHubVersion();

} // namespace orvik
