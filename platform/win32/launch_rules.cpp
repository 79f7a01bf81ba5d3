/*
 * Turns a launcher's result code into an outcome, and builds and recognises the autostart value.
 */
#include "platform/win32/launch_rules.h"

#include "platform/win32/inno_rules.h"

namespace orvik::win32 {

ProcessOutcome classifyProcessResult(long long result) {
    if (result == 0) return ProcessOutcome::success;
    // Tested before the sign, since this code is negative too: -1223 is declined, -2 is
    // notStarted, 5 is failed.
    if (result == kDeclinedPrompt) return ProcessOutcome::declined;
    return result < 0 ? ProcessOutcome::notStarted : ProcessOutcome::failed;
}

std::wstring autostartCommand(const std::wstring& executablePath) {
    std::wstring native = executablePath;
    for (wchar_t& c : native)
        if (c == L'/') c = L'\\';
    return L"\"" + native + L"\" --minimized";
}

bool autostartEntryPresent(const std::optional<std::wstring>& value) {
    return value && !trimWide(*value).empty();
}

} // namespace orvik::win32
