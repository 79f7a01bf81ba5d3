#pragma once

#include "core/install/platform_installer.h"

#include <memory>

namespace orvik {

// The installer of this platform, for start-up: a WindowsInstaller on Windows (system
// registry, process launcher, verified download, file test); on Linux the same through
// Wine when `wine` is on PATH and the registry helper is beside the module (its prefix in
// the data directory's "wine"), else an UnsupportedInstaller.
std::shared_ptr<PlatformInstaller> makeSystemInstaller();

} // namespace orvik
