#pragma once

// Windows host duties, plain Win32 (no toolkit), so MinGW builds them too.

#include <windows.h>

#include <string>
#include <vector>

namespace orvik::host {

// Attach to the parent's console; with a debugger and no console, open a new one.
void setUpConsole();

// One command-line element to UTF-8: at most 32767 characters; invalid UTF-16 gives "".
std::string utf8FromWide(const wchar_t* text);

// The arguments after the program name, as UTF-8, in order.
std::vector<std::string> entryArguments();

// Dark title bar and frame exactly when Windows apps use the dark theme.
void applyTitleBarTheme(HWND window);

// Applies the theme now and again on every WM_DWMCOLORIZATIONCOLORCHANGED.
void followTitleBarTheme(HWND window);

// The folder of the running executable, with a trailing backslash.
std::wstring executableDir();

} // namespace orvik::host
