/*
 * Reads, writes and deletes string values in the registry's 64-bit view. Each public function
 * takes the shared table of advapi32 functions, opens the key for that one call through OpenKey
 * and leaves the closing to its destructor. A key that cannot be opened is reported as nullopt or
 * false, while a missing DLL or function throws std::runtime_error from advapi().
 */
#include "platform/win32/registry.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace orvik::win32 {

namespace {

// 0x20019 + 0x100. The 0x100 bit makes a 32-bit build see the same keys as a 64-bit one instead of
// being redirected to the 32-bit view.
constexpr REGSAM readAccess = 0x20119;  // KEY_READ | KEY_WOW64_64KEY
// 0x2 + 0x100, in the same view as the reads. The set-value right covers both writing and deleting
// a value, but not querying one.
constexpr REGSAM writeAccess = 0x102;   // KEY_SET_VALUE | KEY_WOW64_64KEY

using OpenFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using QueryFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using SetFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
using DeleteFn = LONG(WINAPI*)(HKEY, LPCWSTR);
using CloseFn = LONG(WINAPI*)(HKEY);

struct Advapi {
    OpenFn open = nullptr;
    QueryFn query = nullptr;
    SetFn set = nullptr;
    DeleteFn remove = nullptr;
    CloseFn close = nullptr;
};

template <typename F>
F lookup(HMODULE module, const char* name) {
    // GetProcAddress gives a generic pointer; the signatures above are advapi32's own.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Looked up by name on first use; a failed lookup is retried at the next call.
const Advapi& advapi() {
    static Advapi functions;
    if (!functions.close) {
        HMODULE module = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) throw std::runtime_error("advapi32.dll not available");
        // Filled locally and copied only when complete, so a partial lookup never reaches the
        // shared table and a non-null close stands for all five functions.
        Advapi found;
        found.open = lookup<OpenFn>(module, "RegOpenKeyExW");
        found.query = lookup<QueryFn>(module, "RegQueryValueExW");
        found.set = lookup<SetFn>(module, "RegSetValueExW");
        found.remove = lookup<DeleteFn>(module, "RegDeleteValueW");
        found.close = lookup<CloseFn>(module, "RegCloseKey");
        if (!found.open || !found.query || !found.set || !found.remove || !found.close)
            throw std::runtime_error("advapi32.dll lacks a registry function");
        functions = found;
    }
    return functions;
}

HKEY rootKey(Hive hive) {
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<unsigned long>(hive)));
}

// Closes the key on every path out, also when an exception passes.
class OpenKey {
public:
    // A failed open does not throw; the null _key shows up through operator bool and tells the
    // destructor there is nothing to close.
    OpenKey(const Advapi& api, Hive hive, const std::wstring& path, REGSAM access) : _api(api) {
        if (_api.open(rootKey(hive), path.c_str(), 0, access, &_key) != ERROR_SUCCESS) _key = nullptr;
    }
    ~OpenKey() {
        if (_key) _api.close(_key);
    }
    // A copy would close the same handle twice.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    explicit operator bool() const { return _key != nullptr; }
    HKEY get() const { return _key; }

private:
    const Advapi& _api;
    HKEY _key = nullptr;
};

std::optional<std::wstring> readString(const Advapi& api, HKEY key, const std::wstring& name) {
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call reports just the type and the size in bytes.
    if (api.query(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // A value that exists with no data is an empty string, not a missing value.
    if (size == 0) return std::wstring();
    // Two spare zero bytes, so data stored without its terminating NUL still ends in one.
    std::vector<BYTE> buffer(static_cast<size_t>(size) + 2, 0);
    // Goes in as the buffer's capacity and comes back as the number of bytes stored.
    DWORD got = static_cast<DWORD>(buffer.size());
    if (api.query(key, name.c_str(), nullptr, &type, buffer.data(), &got) != ERROR_SUCCESS) return std::nullopt;
    // The value may have been replaced between the two queries, so its type is checked again.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // An odd byte count drops its last byte (the division rounds down).
    const size_t units = std::min<size_t>(got / 2, buffer.size() / 2);
    std::wstring text;
    text.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        const wchar_t c = static_cast<wchar_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
        // NULs are dropped wherever they stand, so the units 'a', 0, 'b', 0 give "ab".
        if (c != L'\0') text.push_back(c);
    }
    return text;
}

} // namespace

// Nullopt means the key did not open. A name that is missing or not a string is just left out, so
// the map can be empty.
std::optional<std::map<std::wstring, std::wstring>> regRead(Hive hive, const std::wstring& path,
                                                            const std::vector<std::wstring>& names) {
    const Advapi& api = advapi();
    OpenKey key(api, hive, path, readAccess);
    if (!key) return std::nullopt;
    std::map<std::wstring, std::wstring> values;
    for (const std::wstring& name : names)
        if (auto value = readString(api, key.get(), name)) values[name] = std::move(*value);
    return values;
}

bool regWriteString(Hive hive, const std::wstring& path, const std::wstring& name, const std::wstring& value) {
    const Advapi& api = advapi();
    OpenKey key(api, hive, path, writeAccess);
    if (!key) return false;
    // The size is in bytes and counts the terminating NUL: "ab" takes (2 + 1) * 2 = 6.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return api.set(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool regDeleteValue(Hive hive, const std::wstring& path, const std::wstring& name) {
    const Advapi& api = advapi();
    OpenKey key(api, hive, path, writeAccess);
    if (!key) return false;
    const LONG result = api.remove(key.get(), name.c_str());
    // A value that is already gone counts as deleted, so the call can be repeated. A key that does
    // not open still gives false.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

} // namespace orvik::win32
