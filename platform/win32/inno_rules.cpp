/*
 * Works out Windows paths as plain text, without touching the disk, and uses those rules to judge
 * what an Inno Setup uninstall entry says. Normalising a path and taking its folder both start
 * from rootLength, so that neither cuts into a drive or share. The entry checks build on them:
 * innoKeysFor names the registry keys, innoValue cleans a value read from one, and innoLaunchPath
 * and innoSafeUninstaller turn such values into a path or none.
 */
#include "platform/win32/inno_rules.h"

namespace orvik::win32 {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool isSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0x00A0 ||
           c == 0xFEFF || c == 0x2028 || c == 0x2029 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

// Length of the root: "C:\" → 3, "C:" → 2, "\\server\share\" → up to the share, "\" → 1.
size_t rootLength(const std::wstring& p) {
    // The separator after the share is not counted: "\\srv\share\x" gives 11, which leaves "\x" as
    // the rest. With no share the root runs to the end of the text.
    if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) {
        size_t i = 2;
        while (i < p.size() && !isSeparator(p[i])) ++i; // server
        if (i < p.size()) ++i;
        while (i < p.size() && !isSeparator(p[i])) ++i; // share
        return i;
    }
    if (p.size() >= 2 && isDriveLetter(p[0]) && p[1] == L':')
        return (p.size() >= 3 && isSeparator(p[2])) ? 3 : 2;
    if (!p.empty() && isSeparator(p[0])) return 1;
    return 0;
}

// Empty pieces are kept: two separators in a row give an empty piece between them, and an empty
// text gives one empty piece.
std::vector<std::wstring> splitSegments(const std::wstring& text) {
    std::vector<std::wstring> parts;
    std::wstring current;
    for (wchar_t c : text) {
        if (isSeparator(c)) {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(current);
    return parts;
}

// The length test comes first so that the fixed offsets hold: 5 characters for "unins", 3 digits,
// 4 for ".exe", as in "unins000.exe".
bool isUninstallerName(const std::wstring& name) {
    // ^unins\d{3}\.exe$, ignoring case
    if (name.size() != 12) return false;
    const std::wstring lower = lowerWide(name);
    if (lower.compare(0, 5, L"unins") != 0 || lower.compare(8, 4, L".exe") != 0) return false;
    for (size_t i = 5; i < 8; ++i)
        if (lower[i] < L'0' || lower[i] > L'9') return false;
    return true;
}

std::wstring baseName(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

} // namespace

bool isAbsoluteWindowsPath(const std::wstring& path) {
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && isSeparator(path[2])) return true;
    // UNC: two separators, then a server name.
    return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

std::wstring normalizeWindowsPath(const std::wstring& path) {
    if (path.empty()) return L".";
    const size_t rootLen = rootLength(path);
    std::wstring root = path.substr(0, rootLen);
    for (wchar_t& c : root)
        if (c == L'/') c = L'\\';
    std::vector<std::wstring> kept;
    for (const std::wstring& segment : splitSegments(path.substr(rootLen))) {
        if (segment.empty() || segment == L".") continue;
        // ".." takes away the last kept segment, so "C:\a\..\b" becomes "C:\b". In a relative path
        // with nothing left to remove it is kept, so "..\..\x" stays as it is; that is why a kept
        // ".." is not popped by the next one.
        if (segment == L"..") {
            if (!kept.empty() && kept.back() != L"..") {
                kept.pop_back();
                continue;
            }
            if (rootLen > 0) continue; // nothing above a root
        }
        kept.push_back(segment);
    }
    std::wstring out = root;
    // A UNC root ends at the share: the first segment after it needs a separator.
    if (!out.empty() && !isSeparator(out.back()) && !(out.size() == 2 && out[1] == L':') && !kept.empty())
        out.push_back(L'\\');
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out.push_back(L'\\');
        out += kept[i];
    }
    // A relative path whose segments cancel out, such as "a\..", becomes ".", so the result is
    // never empty and innoLaunchPath may read its last character.
    if (out.empty()) return L".";
    return out;
}

std::wstring windowsDirname(const std::wstring& path) {
    const size_t rootLen = rootLength(path);
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return rootLen > 0 ? path.substr(0, rootLen) : L".";
    // The last separator lies within the root, so the root is the folder: for "C:\x" the cut is 2
    // and the root length 3, giving "C:\".
    if (cut < rootLen) return path.substr(0, rootLen);
    // With a doubled separator, as in "C:\a\\b", the cut falls on the second one and the loop
    // drops the first, giving "C:\a".
    std::wstring dir = path.substr(0, cut);
    while (dir.size() > rootLen && isSeparator(dir.back())) dir.pop_back();
    return dir.size() < rootLen ? path.substr(0, rootLen) : dir;
}

std::wstring trimWide(const std::wstring& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::wstring lowerWide(const std::wstring& text) {
    std::wstring out = text;
    // Each letter maps to one letter, so the length stays the same. The main Cyrillic capitals lie
    // 0x20 below their small forms and the row before them 0x50: 0x0401 becomes 0x0451. Other
    // characters pass unchanged.
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 0x20);
        else if (c >= 0x0410 && c <= 0x042F) c = static_cast<wchar_t>(c + 0x20);
        else if (c >= 0x0400 && c <= 0x040F) c = static_cast<wchar_t>(c + 0x50);
    }
    return out;
}

// The machine-wide entries come before the user's; WOW6432Node is where 64-bit Windows keeps the
// entries of 32-bit programs.
std::vector<InnoKey> innoKeysFor(const std::wstring& appId) {
    const std::wstring name = appId + L"_is1";
    return {
        {Hive::localMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name},
        {Hive::localMachine, L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name},
        {Hive::currentUser, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name},
    };
}

std::optional<std::wstring> innoValue(const std::map<std::wstring, std::wstring>& values, const std::wstring& name) {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    std::wstring value = trimWide(it->second);
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::wstring> innoLaunchPath(const std::optional<std::wstring>& location, const std::wstring& exe) {
    if (!location) return std::nullopt;
    // The executable must be a bare file name, so that the joined path stays directly in the
    // folder. Two dots in a row refuse it anywhere, even in "a..b.exe".
    if (exe.find_first_of(L"\\/") != std::wstring::npos || exe.find(L"..") != std::wstring::npos) return std::nullopt;
    if (!isAbsoluteWindowsPath(*location)) return std::nullopt;
    std::wstring folder = normalizeWindowsPath(*location);
    // Normalising leaves a trailing separator only after a root, so one is added where needed:
    // "C:\Hub\" and "C:\" lead to "C:\Hub\hub.exe" and "C:\hub.exe".
    if (!isSeparator(folder.back())) folder.push_back(L'\\');
    return folder + exe;
}

std::optional<std::wstring> innoSafeUninstaller(const std::optional<std::wstring>& uninstallString,
                                                const std::optional<std::wstring>& location) {
    // 1. Both present.
    if (!uninstallString || !location) return std::nullopt;
    // 2. A bare path without quotes, or one quoted path and nothing after it.
    const std::wstring text = trimWide(*uninstallString);
    std::wstring path;
    if (!text.empty() && text.front() == L'"') {
        const size_t close = text.find(L'"', 1);
        if (close == std::wstring::npos) return std::nullopt;
        if (!trimWide(text.substr(close + 1)).empty()) return std::nullopt;
        path = text.substr(1, close - 1);
    } else {
        if (text.find(L'"') != std::wstring::npos) return std::nullopt;
        path = text;
    }
    // 3. Absolute.
    if (!isAbsoluteWindowsPath(path)) return std::nullopt;
    // 4. No network or device paths: two leading separators of either kind ("\\host",
    // "//host", "\/host", "\\?\", "\\.\") all reach beyond the local drives.
    const std::wstring trimmedLocation = trimWide(*location);
    // isAbsoluteWindowsPath accepts UNC paths, so they need a refusal of their own here.
    const auto twoSeparators = [](const std::wstring& p) { return p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1]); };
    if (twoSeparators(path) || twoSeparators(trimmedLocation)) return std::nullopt;
    // 5. No "..".
    for (const std::wstring& segment : splitSegments(path))
        if (segment == L"..") return std::nullopt;
    // 6. Inno Setup's uninstaller name.
    if (!isUninstallerName(baseName(path))) return std::nullopt;
    // 7. Directly in the install folder.
    std::wstring folder = lowerWide(normalizeWindowsPath(trimmedLocation));
    if (!isAbsoluteWindowsPath(folder)) return std::nullopt;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (folder != lowerWide(normalizeWindowsPath(windowsDirname(path)))) return std::nullopt;
    // 8. The normalised path.
    return normalizeWindowsPath(path);
}

} // namespace orvik::win32
