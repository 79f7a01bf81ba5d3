/*
 * Reads the product version from the running executable on each call and gives an empty string
 * when the lookup yields nothing. version() keeps the part before the first plus sign: "1.0.1+2"
 * becomes "1.0.1".
 */
#include "core/system/app_version.h"

#include "platform/win32/version_resource.h"

namespace orvik {

// The ProductVersion of the running executable's version block ("1.0.1+2").
QString AppVersion::productVersion() {
    const auto v = win32::productVersionOf(win32::currentExecutablePath());
    return v ? QString::fromStdWString(*v) : QString();
}
QString AppVersion::version() { return productVersion().section(QLatin1Char('+'), 0, 0); }
QString AppVersion::productName() { return QStringLiteral("Orvik Hub"); }
QString AppVersion::internalName() { return QStringLiteral("OrvikHub"); }

} // namespace orvik
