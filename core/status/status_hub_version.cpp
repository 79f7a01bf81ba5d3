#include "core/status/status_platform.h"

#include "core/system/app_version.h"

namespace orvik {

// The hub's own version is the product version without its "+build" part.
// (To be taken from the programs controller's version text once that exists.)
QString statusReportHubVersion() { return AppVersion::productVersion().section(QLatin1Char('+'), 0, 0); }

} // namespace orvik
