#pragma once

// The version block of an executable's resources. Windows only.

#include <optional>
#include <string>

namespace orvik::win32 {

// The full path of the running executable.
std::wstring currentExecutablePath();

// "ProductVersion" of the file's version block (first translation listed), or none.
std::optional<std::wstring> productVersionOf(const std::wstring& file);

} // namespace orvik::win32
