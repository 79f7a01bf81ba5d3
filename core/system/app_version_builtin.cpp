#include "core/system/app_version.h"

namespace orvik {

// Outside Windows the version is the one compiled in from CMake.
QString AppVersion::productVersion() { return QStringLiteral(ORVIK_VERSION_TEXT); }
QString AppVersion::version() { return productVersion().section(QLatin1Char('+'), 0, 0); }
QString AppVersion::productName() { return QStringLiteral("Orvik Hub"); }
QString AppVersion::internalName() { return QStringLiteral("OrvikHub"); }

} // namespace orvik
