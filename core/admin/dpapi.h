#pragma once

#include <cstdint>
#include <vector>

namespace orvik::win32 {

// DPAPI for the current Windows user (CryptProtectData / CryptUnprotectData with
// CRYPTPROTECT_UI_FORBIDDEN, no entropy, no prompt), defined in platform/win32. Both throw
// (std::runtime_error "DPAPI failed") when Windows refuses.
std::vector<std::uint8_t> dpapiProtect(const std::vector<std::uint8_t>& plain);
std::vector<std::uint8_t> dpapiUnprotect(const std::vector<std::uint8_t>& sealed);

} // namespace orvik::win32
