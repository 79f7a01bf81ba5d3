/*
 * Checks the launch of a program through the shell, where one number reports two things: zero or
 * more is the child's exit code, below zero is the negated Windows error of a failed start. Hence
 * the 64-bit type, in which 0xFFFFFFFF stays 4294967295.
 */
#include "platform/win32/shell_execute.h"

#include "wine_test_support.h"

#include <gtest/gtest.h>

namespace orvik::win32 {
namespace {

TEST(ShellExecuteRunas, WaitsAndReturnsTheChildsExitCodeUnsigned) {
    const std::wstring child = test::fixture(L"exit_with.exe");
    ASSERT_TRUE(test::fileExists(child));
    struct Case {
        std::wstring arg;
        long long expected;
    };
    // -1 exits with 0xFFFFFFFF, which is an exit code, not a launch failure.
    for (const Case& c : {Case{L"5", 5}, Case{L"0", 0}, Case{L"-1", 4294967295LL}})
        EXPECT_EQ(shellExecuteRunas(child, {c.arg}, true), c.expected);
}

TEST(ShellExecuteRunas, StartsWithoutWaitingAndReportsStartFailuresNegative) {
    // The child would exit with 7; 0 here only means that it started.
    EXPECT_EQ(shellExecuteRunas(test::fixture(L"exit_with.exe"), {L"7"}, false), 0);
    const long long missing = shellExecuteRunas(test::fixture(L"no_such_program.exe"), {}, true);
    EXPECT_EQ(missing, -static_cast<long long>(ERROR_FILE_NOT_FOUND));
}

TEST(ShellExecuteRunas, JoinsArgumentsWithSingleSpacesUnquoted) {
    EXPECT_TRUE(joinArguments({L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/CURRENTUSER"}) ==
                L"/VERYSILENT /SUPPRESSMSGBOXES /CURRENTUSER");
    EXPECT_TRUE(joinArguments({}).empty());
}

} // namespace
} // namespace orvik::win32
