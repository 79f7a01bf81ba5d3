#pragma once

#include "core/install/platform_installer.h"

#include <memory>

namespace orvik {

// The installer of this platform, for start-up: a WindowsInstaller on Windows (system
// registry, process launcher, verified download, file test), an UnsupportedInstaller elsewhere.
std::shared_ptr<PlatformInstaller> makeSystemInstaller();

} // namespace orvik
