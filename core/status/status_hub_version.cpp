#include "core/status/status_platform.h"

#include "core/system/app_version.h"

namespace orvik {

// Until start-up hands the controller the programs controller's version text.
QString statusReportHubVersion() { return AppVersion::version(); }

} // namespace orvik
