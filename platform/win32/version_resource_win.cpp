/*
 * Finds the running executable's path and reads a product version from a file's version resource.
 * A missing or unreadable version block gives nullopt, not an error.
 */
#include "platform/win32/version_resource.h"

#include <windows.h>
#include <winver.h>

#include <cstdio>
#include <vector>

namespace orvik::win32 {

std::wstring currentExecutablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A full buffer means the path was cut, so only a shorter result is accepted.
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::wstring> productVersionOf(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    // The pointers VerQueryValueW returns lead into this block, so the text is copied out before
    // it goes.
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return std::nullopt;

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        length < sizeof(Translation))
        return std::nullopt;
    wchar_t query[64];
    // Language 0x0409 with code page 0x04B0 asks for \StringFileInfo\040904b0\ProductVersion.
    std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language,
                  translations[0].codePage);
    wchar_t* text = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &chars) || !text || chars == 0)
        return std::nullopt;
    // The reported length can include the terminating NUL, which the loop below strips.
    std::wstring value(text, chars);
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

} // namespace orvik::win32
