#include "core/install/system_installer.h"

namespace orvik {

std::shared_ptr<PlatformInstaller> makeSystemInstaller() { return std::make_shared<UnsupportedInstaller>(); }

} // namespace orvik
