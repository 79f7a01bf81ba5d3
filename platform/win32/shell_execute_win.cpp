/*
 * Starts a program through ShellExecuteExW and folds launch errors, exit codes and the no-wait
 * case into one signed 64-bit result. The joined parameter string is kept in a local because the
 * struct holds only pointers to its texts.
 */
#include "platform/win32/shell_execute.h"

#include <windows.h>
#include <shellapi.h>

namespace orvik::win32 {

static_assert(sizeof(void*) != 8 || sizeof(SHELLEXECUTEINFOW) == 112, "SHELLEXECUTEINFOW layout");

std::wstring joinArguments(const std::vector<std::wstring>& args) {
    std::wstring joined;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) joined.push_back(L' ');
        joined += args[i];
    }
    return joined;
}

long long shellExecuteRunas(const std::wstring& file, const std::vector<std::wstring>& args, bool wait) {
    const std::wstring parameters = joinArguments(args);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The first flag makes the shell hand back hProcess, which this function must then close on
    // each path.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI; // 0x540
    info.hwnd = nullptr;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        return error == 0 ? -1 : -static_cast<long long>(error);
    }
    if (!info.hProcess) return 0;
    if (!wait) {
        CloseHandle(info.hProcess);
        return 0;
    }
    long long result = -1;
    if (WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0) {
        DWORD code = 0;
        // Widening from unsigned keeps exit codes non-negative: 0xFFFFFFFF becomes 4294967295 and
        // cannot be mistaken for -1.
        if (GetExitCodeProcess(info.hProcess, &code)) result = static_cast<long long>(code);
    }
    CloseHandle(info.hProcess);
    return result;
}

} // namespace orvik::win32
