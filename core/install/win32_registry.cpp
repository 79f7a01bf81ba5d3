/*
 * Hands out one registry object, built on the first call to system() and shared by all later
 * callers.
 */
#include "core/install/win32_registry.h"

namespace orvik {

Win32Registry::~Win32Registry() = default;

std::shared_ptr<const Win32Registry> Win32Registry::system() {
    static const auto instance = std::make_shared<const Win32Registry>();
    return instance;
}

} // namespace orvik
