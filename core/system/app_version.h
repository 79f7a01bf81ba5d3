#pragma once

#include <QString>

namespace orvik {

// The app version service: the product version of the running program, such as
// "1.0.1+2" (major.minor.patch, optionally "+" and a build number).
class AppVersion {
public:
    static QString productVersion();
    // The hub's own version: the product version before "+" ("1.0.1").
    static QString version();
    static QString productName();
    static QString internalName();
};

} // namespace orvik
