/*
 * Gives the Windows host its console, its arguments as UTF-8, its title bar theme and its own
 * folder. followTitleBarTheme applies the theme once and then subclasses the window to apply it
 * again on colour changes.
 */
#include "host_windows.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <ios>

namespace orvik::host {

void setUpConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // With no parent console to attach to, a new one is opened only under a debugger.
    if (!IsDebuggerPresent() || !AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios_base::sync_with_stdio();
}

std::string utf8FromWide(const wchar_t* text) {
    if (!text)
        return {};
    int length = 0;
    // Reads at most 32767 characters; anything longer is cut.
    while (length < 32767 && text[length] != L'\0')
        ++length;
    if (length == 0)
        return {};
    // The flag makes invalid UTF-16, such as a lone surrogate, fail the conversion, so the whole
    // text becomes empty.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size, nullptr, nullptr) == 0)
        return {};
    return out;
}

std::vector<std::string> entryArguments() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return args;
    // Skips the program name. An argument that cannot be converted stays as an empty string, so
    // the others keep their positions.
    for (int i = 1; i < count; ++i)
        args.push_back(utf8FromWide(argv[i]));
    LocalFree(argv);
    return args;
}

void applyTitleBarTheme(HWND window) {
    DWORD light = 1;
    DWORD size = sizeof(light);
    // If the setting cannot be read, the title bar is left as it is.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof(dark));
}

namespace {
LRESULT CALLBACK themeSubclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        applyTitleBarTheme(window);
    return DefSubclassProc(window, message, wparam, lparam);
}
} // namespace

void followTitleBarTheme(HWND window) {
    applyTitleBarTheme(window);
    // Setting the same procedure and id again does not stack a second subclass.
    SetWindowSubclass(window, themeSubclass, 1, 0);
}

std::wstring executableDir() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size())
        return {};
    path.resize(n);
    const auto slash = path.find_last_of(L"\\/");
    // Keeps the trailing separator: C:\App\hub.exe gives C:\App\.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

} // namespace orvik::host
