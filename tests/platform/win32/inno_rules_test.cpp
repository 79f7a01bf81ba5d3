// The Windows path rules and Inno Setup checks: built natively and for Windows (Wine).
#include "platform/win32/inno_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvik::win32 {
namespace {

using Opt = std::optional<std::wstring>;
// Stands for an absent registry value on the input side and for a refusal on the expected side.
const Opt none = std::nullopt;

std::string narrow(const Opt& value) {
    if (!value) return "<none>";
    std::string out;
    for (wchar_t c : *value) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// One row of the uninstaller check: the two values as an entry in the registry could hold them,
// and the path that may be run, or none when the pair must be refused.
struct UninstallerCase {
    const char* what;
    Opt uninstallString;
    Opt location;
    Opt expected;
};

// The accepted rows fix the rule: trim white space, take off one closed pair of quotes, turn
// slashes into backslashes, then require unins000.exe or the like directly in the location,
// compared without regard to letter case. The result keeps the spelling of the uninstall string,
// not that of the location. Extra text such as /SILENT leads to refusal and is not cut off. The ..
// row would normalise back into the very same folder and is refused all the same.
TEST(InnoSafeUninstaller, AcceptsOnlyInnoUninstallerDirectlyInTheLocalInstallFolder) {
    // Has a space and no trailing backslash: the bare-path row thus proves that an unquoted path
    // isn't cut at its first space, and rows add a backslash where they need one.
    const std::wstring dir = L"C:\\Program Files\\Orvik VPN";
    const UninstallerCase cases[] = {
        {"quoted path in the folder", L"\"" + dir + L"\\unins000.exe\"", dir + L"\\", dir + L"\\unins000.exe"},
        {"bare path, no quotes", dir + L"\\unins001.exe", dir, dir + L"\\unins001.exe"},
        {"white space around and after the quote", L"  \"" + dir + L"\\unins000.exe\"  ", L" " + dir + L" ",
         dir + L"\\unins000.exe"},
        {"trailing backslashes on the location", L"\"" + dir + L"\\unins000.exe\"", dir + L"\\\\", dir + L"\\unins000.exe"},
        {"location in other letter case", L"\"" + dir + L"\\UNINS000.EXE\"", L"c:\\program files\\ORVIK vpn\\",
         dir + L"\\UNINS000.EXE"},
        {"forward slashes are normalised", L"\"C:/Program Files/Orvik VPN/unins000.exe\"", dir,
         dir + L"\\unins000.exe"},
        {"Cyrillic folder in other case", L"\"C:\\Users\\Иван\\Programs\\X\\unins000.exe\"",
         L"c:\\users\\иван\\programs\\x\\", L"C:\\Users\\Иван\\Programs\\X\\unins000.exe"},
        {"quoted path followed by a switch", L"\"" + dir + L"\\unins000.exe\" /SILENT", dir, none},
        {"bare path followed by a switch", dir + L"\\unins000.exe /SILENT", dir, none},
        {"opening quote never closed", L"\"" + dir + L"\\unins000.exe", dir, none},
        {"a quote inside a bare path", dir + L"\\unins000.exe\"", dir, none},
        {"uninst.exe is not Inno's name", L"\"" + dir + L"\\uninst.exe\"", dir, none},
        {"two digits only", L"\"" + dir + L"\\unins00.exe\"", dir, none},
        {"in a sub-folder of the install folder", L"\"" + dir + L"\\bin\\unins000.exe\"", dir, none},
        {"in the parent folder", L"\"C:\\Program Files\\unins000.exe\"", dir, none},
        {"network path", L"\"\\\\server\\share\\Orvik VPN\\unins000.exe\"", L"\\\\server\\share\\Orvik VPN\\", none},
        {"network location only", L"\"" + dir + L"\\unins000.exe\"", L"\\\\server\\share\\Orvik VPN", none},
        {"network path with forward slashes", L"\"//server/share/Orvik VPN/unins000.exe\"", L"//server/share/Orvik VPN",
         none},
        {"network path with mixed separators", L"\"\\/server\\share\\Orvik VPN\\unins000.exe\"",
         L"\\/server\\share\\Orvik VPN", none},
        {"network path, slash then backslash", L"\"/\\server\\share\\X\\unins000.exe\"", L"/\\server\\share\\X", none},
        {"network location with forward slashes", L"\"" + dir + L"\\unins000.exe\"", L"//server/share/Orvik VPN", none},
        {"extended-length device path", L"\"\\\\?\\C:\\Program Files\\Orvik VPN\\unins000.exe\"",
         L"\\\\?\\C:\\Program Files\\Orvik VPN", none},
        {"device namespace path", L"\"\\\\.\\C:\\Program Files\\Orvik VPN\\unins000.exe\"",
         L"\\\\.\\C:\\Program Files\\Orvik VPN", none},
        {"UNC through the extended prefix", L"\"\\\\?\\UNC\\server\\share\\X\\unins000.exe\"",
         L"\\\\?\\UNC\\server\\share\\X", none},
        {"a .. segment", L"\"" + dir + L"\\..\\Orvik VPN\\unins000.exe\"", dir, none},
        {"relative path", L"\"Orvik VPN\\unins000.exe\"", L"Orvik VPN", none},
        {"drive-relative path", L"\"C:unins000.exe\"", L"C:", none},
        {"relative location", L"\"" + dir + L"\\unins000.exe\"", L"Orvik VPN", none},
        {"no uninstall string", none, dir, none},
        {"no location", L"\"" + dir + L"\\unins000.exe\"", none, none},
        {"empty quotes", L"\"\"", dir, none},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the row's text tells
    // which one broke.
    for (const auto& c : cases)
        EXPECT_EQ(narrow(innoSafeUninstaller(c.uninstallString, c.location)), narrow(c.expected)) << c.what;
}

struct LaunchCase {
    const char* what;
    Opt location;
    std::wstring exe;
    Opt expected;
};

TEST(InnoLaunchPath, JoinsOnlyAPlainNameToAnAbsoluteFolder) {
    const LaunchCase cases[] = {
        {"trailing backslash", L"C:\\Program Files\\Orvik VPN\\", L"OrvikVpn.exe",
         L"C:\\Program Files\\Orvik VPN\\OrvikVpn.exe"},
        {"no trailing backslash, mixed separators", L"C:/Users/a/AppData/Local/Programs/Notes", L"Notes.exe",
         L"C:\\Users\\a\\AppData\\Local\\Programs\\Notes\\Notes.exe"},
        {"dot segments normalised", L"C:\\A\\.\\B\\..\\C\\", L"x.exe", L"C:\\A\\C\\x.exe"},
        {"drive root", L"D:\\", L"x.exe", L"D:\\x.exe"},
        {"no location", none, L"x.exe", none},
        {"relative location", L"Programs\\Notes", L"x.exe", none},
        {"exe with a backslash", L"C:\\A", L"bin\\x.exe", none},
        {"exe with a slash", L"C:\\A", L"bin/x.exe", none},
        {"exe climbing out", L"C:\\A", L"..x.exe", none},
    };
    for (const auto& c : cases) EXPECT_EQ(narrow(innoLaunchPath(c.location, c.exe)), narrow(c.expected)) << c.what;
}

TEST(InnoKeys, SearchMachineThenWow6432ThenUserWithTheBracedAppId) {
    // The id is passed with its braces and must appear in the path with just that one pair.
    const auto keys = innoKeysFor(L"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
    // Must stop the test on failure, because the lines below index the result.
    ASSERT_EQ(keys.size(), 3u);
    const std::wstring tail = L"Microsoft\\Windows\\CurrentVersion\\Uninstall\\{3F2504E0-4F89-11D3-9A0C-0305E82C3301}_is1";
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(keys[0], (InnoKey{Hive::localMachine, L"SOFTWARE\\" + tail}));
    EXPECT_EQ(keys[1], (InnoKey{Hive::localMachine, L"SOFTWARE\\WOW6432Node\\" + tail}));
    EXPECT_EQ(keys[2], (InnoKey{Hive::currentUser, L"SOFTWARE\\" + tail}));
}

TEST(InnoValue, TrimsAndTreatsBlankAsNone) {
    // B holds only white space, C is empty and D, asked for below, is not in the map. All three
    // must look the same to the caller, so that one test for none covers them.
    const std::map<std::wstring, std::wstring> values{{L"A", L"  1.2.3 "}, {L"B", L" \t "}, {L"C", L""}};
    EXPECT_EQ(narrow(innoValue(values, L"A")), "1.2.3");
    EXPECT_EQ(innoValue(values, L"B"), none);
    EXPECT_EQ(innoValue(values, L"C"), none);
    EXPECT_EQ(innoValue(values, L"D"), none);
}

} // namespace
} // namespace orvik::win32
