// The hold on a verified installer, against Wine's file sharing rules.
#include "platform/win32/file_hold.h"

#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace orvik::win32 {
namespace {

// Tries a FileHold against real file operations in both orders: first the hold and then a writer,
// a delete, a move and a reader, then a writer first and the hold second. tempFile() supplies a
// uniquely named file and closes its own handle, because an open writing handle would itself
// prevent the hold. The end of the inner scope releases the hold, after which the same file must
// be free again.
std::wstring tempFile(const char* bytes) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"orvik-hold-" + test::uniqueSuffix() + L".exe";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes, static_cast<DWORD>(strlen(bytes)), &written, nullptr);
    CloseHandle(h);
    return path;
}

TEST(FileHold, NobodyWritesRenamesOrDeletesAHeldFileButReadingWorks) {
    const std::wstring path = tempFile("MZ verified");
    {
        FileHold hold(path);
        ASSERT_TRUE(hold.valid());
        // This open shares everything, so a refusal comes from what the hold does not share.
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing while held";
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        EXPECT_FALSE(MoveFileW(path.c_str(), (path + L".moved").c_str()));
        // Sharing only reading succeeds only if the hold itself has no write or delete access.
        HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a held file must still open for reading (and running)";
        if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

        char buffer[64] = {};
        // "MZ verified" is 11 bytes. The read position moves on, so the next read is at the end
        // and returns 0.
        EXPECT_EQ(hold.read(buffer, sizeof buffer), 11);
        EXPECT_EQ(std::string(buffer, 11), "MZ verified");
        EXPECT_EQ(hold.read(buffer, sizeof buffer), 0);
    }
    // Released: the file can be replaced and removed again.
    EXPECT_TRUE(flushFileToDisk(path));
    // Deleting also needs flushFileToDisk() to have left no blocking handle open.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    // With the file gone there is nothing to hold, and the object reports itself invalid.
    EXPECT_FALSE(FileHold(path).valid());
}

TEST(FileHold, AFileOpenForWritingCannotBeHeld) {
    const std::wstring path = tempFile("MZ");
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The writer lets others read and write, so it is the hold's refusal to share writing that
    // makes this fail.
    EXPECT_FALSE(FileHold(path).valid()) << "a writer could change it under the hold";
    CloseHandle(writer);
    DeleteFileW(path.c_str());
}

} // namespace
} // namespace orvik::win32
