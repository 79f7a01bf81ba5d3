/*
 * Fixes the reported platform name for builds that target Windows.
 */
#include "core/status/status_platform.h"

namespace orvik {

QString statusReportPlatform() { return QStringLiteral("windows"); }

} // namespace orvik
