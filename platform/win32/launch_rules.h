#pragma once

// What a launcher result and the autostart value mean. Portable C++ (no Win32 calls), so
// the same rules are tested natively and under Wine, and the Qt glue only adapts types.

#include <optional>
#include <string>

namespace orvik::win32 {

// A declined administrator prompt, as the shell reports it (ERROR_CANCELLED, negated).
inline constexpr long long kDeclinedPrompt = -1223;

enum class ProcessOutcome { success, declined, notStarted, failed };

// 0: success; -1223: the user declined the prompt; other negatives: the program could not
// be started (minus the Windows error); positives: its exit code (e.g. Inno Setup's 5).
ProcessOutcome classifyProcessResult(long long result);

// The Run value that starts the hub minimized: the executable in quotes (backslashes as
// separators), one space, "--minimized".
std::wstring autostartCommand(const std::wstring& executablePath);

// Whether a Run value counts as an autostart entry: present and not blank. An entry left
// by an older installation at another path still counts.
bool autostartEntryPresent(const std::optional<std::wstring>& value);

} // namespace orvik::win32
