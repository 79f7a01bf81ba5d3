#pragma once

// Helpers for the Wine suite: raw registry writes the layer never makes, fixture paths,
// unique names.

#include "platform/win32/inno_rules.h"
#include "platform/win32/version_resource.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace orvik::win32::test {

// The fixtures are built into the folder of the test executable.
inline std::wstring fixture(const std::wstring& name) {
    return windowsDirname(currentExecutablePath()) + L"\\" + name;
}

inline bool fileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A name no other test or earlier run uses.
inline std::wstring uniqueSuffix() {
    static LONG counter = 0;
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%08lX%04lX%04lX", static_cast<unsigned long>(GetTickCount()),
                  static_cast<unsigned long>(GetCurrentProcessId() & 0xFFFF),
                  static_cast<unsigned long>(InterlockedIncrement(&counter) & 0xFFFF));
    return buffer;
}

// A fresh GUID in braces, upper-case hex, as the catalog's appId.
inline std::wstring uniqueAppId() {
    const std::wstring s = uniqueSuffix(); // 16 hex digits
    return L"{" + s.substr(0, 8) + L"-" + s.substr(8, 4) + L"-" + s.substr(12, 4) + L"-0000-" + s.substr(0, 12) + L"}";
}

inline HKEY root(Hive hive) { return hive == Hive::currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// A scratch key under HKCU, deleted with everything in it at the end of the test.
class ScratchKey {
public:
    ScratchKey() : _path(L"Software\\OrvikHubTests\\" + uniqueSuffix()) {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, _path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                        &key, nullptr);
        if (key) RegCloseKey(key);
    }
    ~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, _path.c_str()); }
    const std::wstring& path() const { return _path; }

    // Any type and any bytes, exactly as given.
    bool setRaw(const std::wstring& name, DWORD type, const std::vector<BYTE>& data) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, _path.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
            return false;
        const LONG r = RegSetValueExW(key, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                                      static_cast<DWORD>(data.size()));
        RegCloseKey(key);
        return r == ERROR_SUCCESS;
    }

private:
    std::wstring _path;
};

// UTF-16LE bytes of a text, without a terminating NUL.
inline std::vector<BYTE> utf16Bytes(const std::wstring& text) {
    std::vector<BYTE> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>((c >> 8) & 0xFF));
    }
    return bytes;
}

inline bool keyExists(Hive hive, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root(hive), path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

} // namespace orvik::win32::test
