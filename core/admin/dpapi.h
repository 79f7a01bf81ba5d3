#pragma once

#include <string>

namespace orvik::win32 {

// DPAPI for the current Windows user (CryptProtectData / CryptUnprotectData with
// CRYPTPROTECT_UI_FORBIDDEN, no entropy, no prompt). Provided by platform/win32.
// False on any failure ("DPAPI failed"); `out` is then unspecified.
bool dpapiProtect(const std::string& in, std::string& out);
bool dpapiUnprotect(const std::string& in, std::string& out);

} // namespace orvik::win32
