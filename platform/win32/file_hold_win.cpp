/*
 * Wraps Win32 file handles: a class keeps a read handle for its lifetime, and a free function
 * opens its own handle to flush a file.
 */
#include "platform/win32/file_hold.h"

#include <windows.h>

namespace orvik::win32 {

FileHold::FileHold(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE; storing null instead lets the later
    // checks be plain null tests.
    _handle = h == INVALID_HANDLE_VALUE ? nullptr : h;
}

FileHold::~FileHold() {
    if (_handle)
        CloseHandle(_handle);
}

long long FileHold::read(void* buffer, unsigned long size) {
    if (!_handle)
        return -1;
    DWORD got = 0;
    if (!ReadFile(_handle, buffer, size, &got, nullptr))
        return -1;
    return static_cast<long long>(got);
}

bool flushFileToDisk(const std::wstring& path) {
    // FlushFileBuffers needs write access, so this open fails while a FileHold on the same file
    // lives.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
}

} // namespace orvik::win32
