/*
 * Checks that productVersionOf reads the test program's own version, and gives an empty optional,
 * not an empty string, where there is none.
 */
#include "platform/win32/version_resource.h"

#include "wine_test_support.h"

#include <gtest/gtest.h>

namespace orvik::win32 {
namespace {

TEST(VersionResource, ReadsTheRunningExecutablesProductVersion) {
    const std::wstring self = currentExecutablePath();
    ASSERT_TRUE(test::fileExists(self));
    const auto version = productVersionOf(self);
    ASSERT_TRUE(version.has_value());
    // The empty wide literal joins the macro's literal and makes the whole text wide.
    EXPECT_TRUE(*version == L"" ORVIK_TEST_VERSION_TEXT);
    // A program without a version block.
    EXPECT_FALSE(productVersionOf(test::fixture(L"exit_with.exe")).has_value());
}

} // namespace
} // namespace orvik::win32
