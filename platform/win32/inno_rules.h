#pragma once

// Windows path rules and the Inno Setup checks built on them. Portable C++ (no Win32
// calls), so the same rules are tested natively and under Wine.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvik::win32 {

// The registry's root keys, with their native values.
enum class Hive : unsigned long { currentUser = 0x80000001UL, localMachine = 0x80000002UL };

// "C:\x" or "C:/x" (drive, colon, separator), or a UNC path "\\server\share".
bool isAbsoluteWindowsPath(const std::wstring& path);

// Separators become "\", repeated ones collapse, "." segments go, ".." removes the
// segment before it (never the root), and a trailing separator goes except after a root.
std::wstring normalizeWindowsPath(const std::wstring& path);

// The folder part of a path: everything before the last separator ("C:\" for "C:\x").
std::wstring windowsDirname(const std::wstring& path);

// Leading and trailing white space removed.
std::wstring trimWide(const std::wstring& text);

// Lower case for ASCII and Cyrillic letters; Windows compares paths without case.
std::wstring lowerWide(const std::wstring& text);

struct InnoKey {
    Hive hive;
    std::wstring path;
    bool operator==(const InnoKey&) const = default;
};

// Where Inno Setup keeps the uninstall entry of `appId`, in search order.
std::vector<InnoKey> innoKeysFor(const std::wstring& appId);

// A value of an uninstall entry: trimmed; absent or blank is none.
std::optional<std::wstring> innoValue(const std::map<std::wstring, std::wstring>& values,
                                      const std::wstring& name);

// The program's executable inside its install folder, or none.
std::optional<std::wstring> innoLaunchPath(const std::optional<std::wstring>& location,
                                           const std::wstring& exe);

// The uninstaller named by an uninstall string, accepted only as a bare or quoted
// "uninsNNN.exe" directly in the install folder, on a local drive; else none.
std::optional<std::wstring> innoSafeUninstaller(const std::optional<std::wstring>& uninstallString,
                                                const std::optional<std::wstring>& location);

} // namespace orvik::win32
