/*
 * Seals and unseals byte buffers for the current Windows user through DPAPI, whose entry points
 * are looked up at run time. Both public functions go through transform, which fetches the
 * function table, makes the call and moves the result from Windows' buffer into a vector. The
 * table is filled by the first successful lookup and shared by later calls.
 */
#include "platform/win32/dpapi.h"

#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

#include <algorithm>
#include <stdexcept>

namespace orvik::win32 {

namespace {

constexpr DWORD uiForbidden = 0x1; // CRYPTPROTECT_UI_FORBIDDEN

using ProtectFn = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                DATA_BLOB*);
using UnprotectFn = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                  DATA_BLOB*);
using LocalFreeFn = HLOCAL(WINAPI*)(HLOCAL);

struct Functions {
    ProtectFn protect = nullptr;
    UnprotectFn unprotect = nullptr;
    LocalFreeFn localFree = nullptr;
};

// A null module gives a null pointer, so a failed load of crypt32.dll shows up in the caller's one
// check of the pointers.
template <typename F>
F lookup(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The static is set only once all three pointers are found, so a failed lookup throws, leaves it
// empty and is tried again on the next call.
const Functions& functions() {
    static Functions found;
    if (!found.localFree) {
        // From the system folder only: never a crypt32.dll planted beside the program or in
        // the current directory. kernel32 is always loaded.
        HMODULE crypt32 = LoadLibraryExW(L"crypt32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        Functions f;
        f.protect = lookup<ProtectFn>(crypt32, "CryptProtectData");
        f.unprotect = lookup<UnprotectFn>(crypt32, "CryptUnprotectData");
        f.localFree = lookup<LocalFreeFn>(kernel32, "LocalFree");
        if (!f.protect || !f.unprotect || !f.localFree) throw std::runtime_error("DPAPI failed");
        found = f;
    }
    return found;
}

std::vector<std::uint8_t> transform(const std::vector<std::uint8_t>& input, bool protect) {
    const Functions& api = functions();
    // At least one byte, so an empty input still has a valid buffer.
    std::vector<BYTE> native(std::max<size_t>(input.size(), 1), 0);
    std::copy(input.begin(), input.end(), native.begin());
    // The length is the input's, not the buffer's: an empty input passes cbData 0 with a valid
    // pointer, and the padding byte stays out of the data.
    DATA_BLOB in{static_cast<DWORD>(input.size()), native.data()};
    DATA_BLOB out{0, nullptr};
    const BOOL ok = protect ? api.protect(&in, nullptr, nullptr, nullptr, nullptr, uiForbidden, &out)
                            : api.unprotect(&in, nullptr, nullptr, nullptr, nullptr, uiForbidden, &out);
    std::fill(native.begin(), native.end(), 0);
    if (!ok) {
        if (out.pbData) api.localFree(out.pbData);
        throw std::runtime_error("DPAPI failed");
    }
    std::vector<std::uint8_t> result(out.pbData, out.pbData + out.cbData);
    // Windows allocated this block, so LocalFree must release it. It is zeroed first because after
    // an unprotect it holds the plain bytes.
    if (out.pbData) {
        SecureZeroMemory(out.pbData, out.cbData);
        api.localFree(out.pbData);
    }
    return result;
}

} // namespace

std::vector<std::uint8_t> dpapiProtect(const std::vector<std::uint8_t>& plain) { return transform(plain, true); }

std::vector<std::uint8_t> dpapiUnprotect(const std::vector<std::uint8_t>& sealed) { return transform(sealed, false); }

} // namespace orvik::win32
