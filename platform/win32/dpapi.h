#pragma once

// DPAPI protection bound to the current Windows user, without any prompt. Windows only.

#include <cstdint>
#include <vector>

namespace orvik::win32 {

// Both throw std::runtime_error("DPAPI failed") when Windows refuses (for unprotect: a
// damaged blob, or one sealed for another user).
std::vector<std::uint8_t> dpapiProtect(const std::vector<std::uint8_t>& plain);
std::vector<std::uint8_t> dpapiUnprotect(const std::vector<std::uint8_t>& sealed);

} // namespace orvik::win32
