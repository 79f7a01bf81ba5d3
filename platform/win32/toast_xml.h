#pragma once

// The hub's toast notifications, the portable part: the fixed identities and the toast
// document. Portable C++ (no Win32 calls), tested natively and under Wine.

#include <string>

namespace orvik::win32 {

// The application user model id toasts are shown under.
inline constexpr wchar_t kToastAumid[] = L"Orvik.OrvikHub";
// The COM class that Windows activates when a toast is clicked; the hub's Start-menu
// shortcut carries the same id (System.AppUserModel.ToastActivatorCLSID).
inline constexpr wchar_t kToastActivatorClsid[] = L"{D9B4B785-6369-421B-82CD-B7618D41583D}";
inline constexpr wchar_t kToastAppName[] = L"Orvik Hub";
// Every toast has this tag, so a new one replaces the last.
inline constexpr wchar_t kToastTag[] = L"1";

// Text made safe for XML character data and attribute values: the five special characters
// as entities, characters XML 1.0 forbids (controls other than tab, LF and CR, lone
// surrogates, U+FFFE/U+FFFF) left out.
std::wstring xmlText(const std::wstring& text);

// The toast document: a generic toast with the title and the body as its two lines, the
// launch argument "programs" and button-style actions.
std::wstring toastXml(const std::wstring& title, const std::wstring& body);

} // namespace orvik::win32
