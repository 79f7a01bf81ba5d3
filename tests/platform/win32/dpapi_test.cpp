#include "platform/win32/dpapi.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orvik::win32 {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Dpapi, RoundTripsAndSealsTheBytes) {
    for (const std::string& plain : {std::string(), std::string("{\"token\":\"ohs_x\"}"), std::string(5000, 'z')}) {
        const auto sealed = dpapiProtect(bytes(plain));
        EXPECT_GT(sealed.size(), plain.size());
        if (!plain.empty()) {
            EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find(plain), std::string::npos);
        }
        EXPECT_EQ(dpapiUnprotect(sealed), bytes(plain));
    }
}

TEST(Dpapi, RefusesDamagedOrForeignBlobs) {
    // The tail holds the cipher text and its signature. (Wine, unlike Windows, reads past
    // changes in some header fields such as the master key id, so those are not probed.)
    const auto sealed = dpapiProtect(bytes("secret session"));
    auto lastByte = sealed, cipherByte = sealed, truncated = sealed;
    lastByte.back() ^= 0x01;
    cipherByte[sealed.size() - 40] ^= 0x80;
    truncated.pop_back();
    const std::vector<std::vector<std::uint8_t>> damaged = {lastByte, cipherByte, truncated, {},
                                                            bytes("not a blob at all")};
    for (const auto& blob : damaged) {
        try {
            dpapiUnprotect(blob);
            ADD_FAILURE() << "a damaged blob was accepted (" << blob.size() << " bytes)";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "DPAPI failed");
        }
    }
}

} // namespace
} // namespace orvik::win32
