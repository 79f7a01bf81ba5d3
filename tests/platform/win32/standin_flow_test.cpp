// The stand-in Inno Setup installer through the layer and the Inno rules the hub uses:
// install, find the entry, check the launch and uninstall paths, uninstall, and see the
// entry go only some time after the uninstaller's exit code arrived.
#include "platform/win32/inno_rules.h"
#include "platform/win32/registry.h"
#include "platform/win32/shell_execute.h"

#include "wine_test_support.h"

#include <gtest/gtest.h>

namespace orvik::win32 {
namespace {

// What the registry says about one installation. The three values are optional because innoValue
// gives none for a missing or blank one; the entry still counts as found.
struct FoundEntry {
    Hive hive;
    std::wstring keyPath;
    std::optional<std::wstring> version, location, uninstallString;
};

// The first of the three locations whose key opens gives the entry.
std::optional<FoundEntry> find(const std::wstring& appId) {
    for (const InnoKey& key : innoKeysFor(appId)) {
        const auto values = regRead(key.hive, key.path, {L"DisplayVersion", L"InstallLocation", L"UninstallString"});
        // Only a key that doesn't open moves the search on. One that opens without the wanted
        // values ends it.
        if (!values) continue;
        return FoundEntry{key.hive, key.path, innoValue(*values, L"DisplayVersion"),
                          innoValue(*values, L"InstallLocation"), innoValue(*values, L"UninstallString")};
    }
    return std::nullopt;
}

const std::vector<std::wstring> silent = {L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/NORESTART", L"/CLOSEAPPLICATIONS"};

// One kind of installation: perUser decides the switch passed to the setup, while the hive and the
// base folder, an environment variable plus a suffix, say where the result must turn up.
struct FlowCase {
    const char* what;
    bool perUser;
    Hive hive;
    const wchar_t* baseVariable;
    const wchar_t* baseSuffix;
};

// Found by GoogleTest through the argument's namespace, so it must stay beside FlowCase; without
// it a failure would print the struct's raw bytes.
void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.what; }

class StandInFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(StandInFlow, InstallDetectUninstall) {
    const FlowCase& c = GetParam();
    const std::wstring appId = test::uniqueAppId();
    const std::wstring name = L"Orvik StandIn " + test::uniqueSuffix();
    // The setup inherits this process's environment, so the variables must be set before it is
    // launched.
    SetEnvironmentVariableW(L"ORVIK_STANDIN_APPID", appId.c_str());
    SetEnvironmentVariableW(L"ORVIK_STANDIN_NAME", name.c_str());
    SetEnvironmentVariableW(L"ORVIK_STANDIN_UNINSTALL_DELAY_MS", L"1500");
    // Rules out an entry from before, which the check after the installation would take for the
    // new one.
    ASSERT_FALSE(find(appId).has_value());

    std::vector<std::wstring> args = silent;
    if (c.perUser) args.push_back(L"/CURRENTUSER");
    ASSERT_EQ(shellExecuteRunas(test::fixture(L"standin_setup.exe"), args, true), 0);

    const auto entry = find(appId);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->hive, c.hive);
    ASSERT_TRUE(entry->version.has_value());
    EXPECT_TRUE(*entry->version == L"2.3.4");
    ASSERT_TRUE(entry->location.has_value());
    EXPECT_EQ(entry->location->back(), L'\\') << "InstallLocation ends with a backslash";
    wchar_t base[MAX_PATH];
    // On success the result is the length without the NUL, as the string below needs it; 0 means
    // that the variable isn't set.
    const DWORD n = GetEnvironmentVariableW(c.baseVariable, base, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::wstring folder = std::wstring(base, n) + c.baseSuffix + L"\\" + name;
    // The stored location ends with a backslash and may differ in letter case, so both sides are
    // normalised and lowered before they are compared.
    EXPECT_TRUE(lowerWide(normalizeWindowsPath(*entry->location)) == lowerWide(normalizeWindowsPath(folder)));

    const auto exe = innoLaunchPath(entry->location, L"StandIn.exe");
    ASSERT_TRUE(exe.has_value());
    EXPECT_TRUE(test::fileExists(*exe));

    // Both values come from the same entry; the check accepts the uninstaller only if it lies
    // directly in that entry's folder.
    const auto uninstaller = innoSafeUninstaller(entry->uninstallString, entry->location);
    ASSERT_TRUE(uninstaller.has_value()) << "the real UninstallString must pass the check";
    ASSERT_TRUE(test::fileExists(*uninstaller));

    ASSERT_EQ(shellExecuteRunas(*uninstaller, {L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/NORESTART"}, true), 0);
    // Inno's uninstaller hands over to its copy in the temp folder: the entry outlives the exit code.
    EXPECT_TRUE(find(appId).has_value()) << "entry gone before the wait: the fixture no longer proves the wait";

    bool gone = false;
    // Polls for up to 200 times 100 ms, about 20 seconds, against the delay of 1.5 seconds set
    // above, and stops as soon as the entry is gone.
    for (int i = 0; i < 200 && !gone; ++i) {
        Sleep(100);
        gone = !find(appId).has_value();
    }
    EXPECT_TRUE(gone) << "the uninstall entry stayed";
    // Checked only after the wait, since the uninstaller may still be removing files when its exit
    // code arrives.
    EXPECT_FALSE(test::fileExists(*exe));
    EXPECT_FALSE(test::fileExists(*uninstaller));
}

// The lambda turns the row's text into the test name's suffix, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Hives, StandInFlow,
                         ::testing::Values(FlowCase{"PerUser", true, Hive::currentUser, L"LOCALAPPDATA", L"\\Programs"},
                                           FlowCase{"Machine", false, Hive::localMachine, L"ProgramFiles", L""}),
                         [](const auto& info) { return std::string(info.param.what); });

// A setup that reports failure must leave no entry behind, whichever way the exit code was chosen.
TEST(StandInSetup, ExitCodeFromItsFileNameInstallsNothing) {
    const std::wstring appId = test::uniqueAppId();
    SetEnvironmentVariableW(L"ORVIK_STANDIN_APPID", appId.c_str());
    std::vector<std::wstring> args = silent;
    args.push_back(L"/CURRENTUSER");
    EXPECT_EQ(shellExecuteRunas(test::fixture(L"standin_setup-exit5.exe"), args, true), 5);
    EXPECT_FALSE(find(appId).has_value());
    // The same through the environment, and a setup run without its silent switch.
    SetEnvironmentVariableW(L"ORVIK_STANDIN_EXIT", L"8");
    EXPECT_EQ(shellExecuteRunas(test::fixture(L"standin_setup.exe"), args, true), 8);
    // A null value removes the variable. Left set, it would be inherited by the next run, which
    // expects 2, and by setups that later tests start.
    SetEnvironmentVariableW(L"ORVIK_STANDIN_EXIT", nullptr);
    EXPECT_EQ(shellExecuteRunas(test::fixture(L"standin_setup.exe"), {L"/CURRENTUSER"}, true), 2);
    EXPECT_FALSE(find(appId).has_value());
}

} // namespace
} // namespace orvik::win32
