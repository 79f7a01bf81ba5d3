#pragma once

// Starting a program through the shell's "runas" verb (the administrator prompt). Windows only.

#include <string>
#include <vector>

namespace orvik::win32 {

// Waiting: the child's exit code (as an unsigned 32-bit value), or -1 when it cannot be
// read. Not waiting: 0 once started. A start that fails gives minus GetLastError()
// (-1223 when the user declines the prompt; -1 when there is no error number); no
// process handle at all gives 0. The arguments are joined with single spaces, unquoted.
long long shellExecuteRunas(const std::wstring& file, const std::vector<std::wstring>& args, bool wait);

// The arguments as the shell receives them.
std::wstring joinArguments(const std::vector<std::wstring>& args);

} // namespace orvik::win32
