/*
 * Runs the registry read, write and delete functions against the real registry. Three tests work
 * below the path of a ScratchKey, and the last one in the user's own Run key. Odd data is stored
 * as raw bytes through setRaw, since regWriteString takes only text, and is then read back with
 * regRead. Results have two levels: no map at all when the key doesn't open, and a map without the
 * name when the value is absent or not a string.
 */
#include "platform/win32/registry.h"

#include "wine_test_support.h"

#include <gtest/gtest.h>

namespace orvik::win32 {
namespace {

using test::ScratchKey;
using test::utf16Bytes;

// Appends raw bytes to encoded text. utf16Bytes adds no terminator itself, so a row spells it out:
// {0, 0} is one UTF-16 NUL.
std::vector<BYTE> plus(std::vector<BYTE> bytes, std::initializer_list<BYTE> more) {
    bytes.insert(bytes.end(), more);
    return bytes;
}

struct StoredValue {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    std::optional<std::wstring> expected; // none: left out of the map
};

// Stored strings need not be terminated or even have a whole number of characters. "abc" plus one
// byte is 7 bytes, of which 3 characters count. The embedded case holds a, NUL, b, NUL and must
// read as "ab", not stop at the first NUL.
TEST(Win32Registry, ReadsStringValuesByTheStoredBytes) {
    ScratchKey scratch;
    const StoredValue cases[] = {
        {"terminated REG_SZ", REG_SZ, plus(utf16Bytes(L"Orvik Hub"), {0, 0}), L"Orvik Hub"},
        {"empty string, size 0", REG_SZ, {}, L""},
        {"only a NUL", REG_SZ, {0, 0}, L""},
        {"no terminating NUL", REG_SZ, utf16Bytes(L"abc"), L"abc"},
        {"odd byte count drops the last byte", REG_SZ, plus(utf16Bytes(L"abc"), {'d'}), L"abc"},
        {"embedded NULs removed", REG_SZ, plus(utf16Bytes(L"a"), {0, 0, 'b', 0, 0, 0}), L"ab"},
        {"REG_EXPAND_SZ left unexpanded", REG_EXPAND_SZ, plus(utf16Bytes(L"%TEMP%\\x"), {0, 0}), L"%TEMP%\\x"},
        {"non-ASCII text", REG_SZ, plus(utf16Bytes(L"Программы"), {0, 0}), L"Программы"},
        {"REG_DWORD skipped", REG_DWORD, {1, 0, 0, 0}, std::nullopt},
        {"REG_MULTI_SZ skipped", REG_MULTI_SZ, plus(utf16Bytes(L"a"), {0, 0, 0, 0}), std::nullopt},
        {"REG_BINARY skipped", REG_BINARY, {'h', 0, 'i', 0}, std::nullopt},
    };
    std::vector<std::wstring> names;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index in the name, v0, v1 and so on, ties each stored value to its row when the
        // results are checked.
        names.push_back(L"v" + std::to_wstring(i));
        ASSERT_TRUE(scratch.setRaw(names.back(), cases[i].type, cases[i].data)) << cases[i].what;
    }
    names.push_back(L"missing");
    // One call reads all the values, so a skipped type must not keep those after it from being
    // read.
    const auto values = regRead(Hive::currentUser, scratch.path(), names);
    ASSERT_TRUE(values.has_value());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto it = values->find(names[i]);
        if (cases[i].expected) {
            // Has to stop the test on failure, because the next line dereferences the iterator.
            ASSERT_NE(it, values->end()) << cases[i].what;
            EXPECT_TRUE(it->second == *cases[i].expected) << cases[i].what;
        } else {
            EXPECT_EQ(it, values->end()) << cases[i].what;
        }
    }
    EXPECT_EQ(values->count(L"missing"), 0u);
}

TEST(Win32Registry, ReadsOnlyTheNamesAskedForAndNoneForAMissingKey) {
    ScratchKey scratch;
    ASSERT_TRUE(regWriteString(Hive::currentUser, scratch.path(), L"DisplayVersion", L"1.4"));
    ASSERT_TRUE(regWriteString(Hive::currentUser, scratch.path(), L"Other", L"x"));
    // Of the three names asked for only DisplayVersion exists, and Other exists but isn't asked
    // for, so the map must have exactly one entry.
    const auto values =
        regRead(Hive::currentUser, scratch.path(), {L"DisplayVersion", L"InstallLocation", L"UninstallString"});
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->size(), 1u);
    EXPECT_TRUE(values->at(L"DisplayVersion") == L"1.4");
    EXPECT_FALSE(regRead(Hive::currentUser, scratch.path() + L"\\nope", {L"x"}).has_value());
    // The unique suffix makes sure that no such machine key exists; looking for it needs no
    // administrator rights.
    EXPECT_FALSE(regRead(Hive::localMachine, L"SOFTWARE\\OrvikHubTests\\" + test::uniqueSuffix(), {L"x"}).has_value());
}

TEST(Win32Registry, WritesIntoExistingKeysOnlyAndDeletesIdempotently) {
    ScratchKey scratch;
    const std::wstring missingKey = scratch.path() + L"\\absent";
    EXPECT_FALSE(regWriteString(Hive::currentUser, missingKey, L"v", L"x"));
    EXPECT_FALSE(test::keyExists(Hive::currentUser, missingKey)) << "the key must not be created";

    ASSERT_TRUE(regWriteString(Hive::currentUser, scratch.path(), L"v", L"first"));
    // Writing again replaces the value without an error, so callers need not delete it first.
    ASSERT_TRUE(regWriteString(Hive::currentUser, scratch.path(), L"v", L"second"));
    EXPECT_TRUE(regRead(Hive::currentUser, scratch.path(), {L"v"})->at(L"v") == L"second");

    EXPECT_TRUE(regDeleteValue(Hive::currentUser, scratch.path(), L"v"));
    EXPECT_EQ(regRead(Hive::currentUser, scratch.path(), {L"v"})->count(L"v"), 0u);
    EXPECT_TRUE(regDeleteValue(Hive::currentUser, scratch.path(), L"v")) << "a value already gone";
    EXPECT_FALSE(regDeleteValue(Hive::currentUser, missingKey, L"v")) << "a key that does not open";
}

TEST(Win32Registry, RunEntryWithASpacedPathRoundTrips) {
    const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    // This is the live Run key, so the name must not collide with a real entry or a parallel run.
    const std::wstring name = L"OrvikHubTest" + test::uniqueSuffix();
    const std::wstring command = L"\"C:\\Program Files\\Orvik Hub\\OrvikHub.exe\" --minimized";
    ASSERT_TRUE(regWriteString(Hive::currentUser, run, name, command));
    const auto values = regRead(Hive::currentUser, run, {name});
    ASSERT_TRUE(values.has_value());
    EXPECT_TRUE(values->at(name) == command);
    // Also cleans up: an entry left here would make Windows try to start that path at the next
    // logon.
    EXPECT_TRUE(regDeleteValue(Hive::currentUser, run, name));
    EXPECT_EQ(regRead(Hive::currentUser, run, {name})->count(name), 0u);
}

} // namespace
} // namespace orvik::win32
