// What a launcher result and the autostart Run value mean: built natively and for Windows (Wine).
#include "platform/win32/launch_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvik::win32 {
namespace {

TEST(LaunchRules, ProcessResultsMapToTheirOutcome) {
    struct Case {
        long long result;
        ProcessOutcome expected;
    };
    const Case cases[] = {
        {0, ProcessOutcome::success},
        {-1223, ProcessOutcome::declined},          // the administrator prompt was declined
        {1223, ProcessOutcome::failed},             // an exit code that happens to be 1223
        {5, ProcessOutcome::failed},                // Inno Setup: cancelled by the user
        {-5, ProcessOutcome::notStarted},           // ERROR_ACCESS_DENIED from the shell
        {-2, ProcessOutcome::notStarted},           // ERROR_FILE_NOT_FOUND
        {-1, ProcessOutcome::notStarted},           // no error number
        {4294967295LL, ProcessOutcome::failed},     // exit code 0xFFFFFFFF, unsigned
        {3221225477LL, ProcessOutcome::failed},     // 0xC0000005, a crash exit code
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyProcessResult(c.result), c.expected) << c.result;
}

TEST(LaunchRules, TheAutostartCommandQuotesTheNativePath) {
    EXPECT_TRUE(autostartCommand(L"C:\\Program Files\\Orvik Hub\\OrvikHub.exe") ==
                L"\"C:\\Program Files\\Orvik Hub\\OrvikHub.exe\" --minimized");
    EXPECT_TRUE(autostartCommand(L"C:/Users/Иван/AppData/Local/Orvik Hub/OrvikHub.exe") ==
                L"\"C:\\Users\\Иван\\AppData\\Local\\Orvik Hub\\OrvikHub.exe\" --minimized");
}

TEST(LaunchRules, AnyNonBlankRunValueIsAnEntry) {
    EXPECT_FALSE(autostartEntryPresent(std::nullopt));
    EXPECT_FALSE(autostartEntryPresent(std::wstring()));
    EXPECT_FALSE(autostartEntryPresent(std::wstring(L"  \t")));
    EXPECT_TRUE(autostartEntryPresent(std::wstring(L"\"C:\\Program Files\\Orvik Hub\\OrvikHub.exe\" --minimized")));
    // One left by an older installation at another path still counts.
    EXPECT_TRUE(autostartEntryPresent(std::wstring(L"\"D:\\Old\\OrvikHub.exe\" --minimized")));
}

} // namespace
} // namespace orvik::win32
