#pragma once

// A file held open for reading while others may only read it. Windows only.

#include <string>

namespace orvik::win32 {

// Opened with read sharing alone: while it lives, no one can open the file for writing,
// rename it or delete it (an existing writer makes the open fail). Executing it still
// works: starting a program needs read sharing only.
class FileHold {
public:
    explicit FileHold(const std::wstring& path);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    bool valid() const noexcept { return _handle != nullptr; }
    // The next bytes from the current position: how many were read, 0 at the end, -1 on
    // an error.
    long long read(void* buffer, unsigned long size);

private:
    void* _handle = nullptr;
};

// Writes the file's data through to the disk (FlushFileBuffers on a handle of its own).
bool flushFileToDisk(const std::wstring& path);

} // namespace orvik::win32
