#pragma once

#include <QString>

namespace orvik {

// The app version service: the product version of the running program, such as
// "1.0.1+2" (major.minor.patch, optionally "+" and a build number).
class AppVersion {
public:
    static QString productVersion();
    static QString productName();
    static QString internalName();
};

} // namespace orvik
