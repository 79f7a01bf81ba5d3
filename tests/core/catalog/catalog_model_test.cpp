/*
 * Checks that Catalog::fromJson reads a valid document in full and stops at the first fault with
 * the expected message. The fault tests take a fresh copy of one sample document, change it
 * through edited() and parse the result; a table pairs the edits with the message. Where a
 * document has two faults, the message shows which check ran first, so the order of checks is
 * fixed here too. The final test skips parsing and puts download addresses straight to
 * ReleaseFile::allowedUrl.
 */
#include "core/catalog/catalog.h"
#include "core/system/errors.h"
#include "tests/core/catalog/sample_catalog.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

class CatalogModel : public ::testing::Test {
protected:
    test::SampleEndpoints endpoints;
};

TEST_F(CatalogModel, ReadsEveryFieldOfAValidDocument) {
    const Catalog c = Catalog::fromJson(test::sampleCatalogJson());
    EXPECT_EQ(c.issuedAt, QDateTime(QDate(2026, 11, 20), QTime(7, 0), QTimeZone::utc()));
    // QDateTime equality compares instants, so the line above would also pass for the same moment
    // in another zone. This one requires the value to be held in UTC.
    EXPECT_EQ(c.issuedAt.timeSpec(), Qt::UTC);
    ASSERT_EQ(c.products.size(), 2u);

    const CatalogProduct& vpn = c.products[0];
    EXPECT_EQ(vpn.id, "vpn");
    EXPECT_EQ(vpn.name, "Orvik VPN");
    EXPECT_EQ(vpn.description, (LocalText{QStringLiteral("Быстрый VPN"), QStringLiteral("Fast VPN")}));
    EXPECT_EQ(vpn.changelogRu, QStringList{QStringLiteral("Новое")});
    EXPECT_EQ(vpn.changelogEn, (QStringList{"New", "More"}));
    ASSERT_TRUE(vpn.windows);
    EXPECT_EQ(vpn.windows->version, (SemVer{2, 10, 3}));
    EXPECT_EQ(vpn.windows->date, "2026-11-19");
    EXPECT_EQ(vpn.windows->appId, "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
    EXPECT_EQ(vpn.windows->exe, "OrvikVpn.exe");
    EXPECT_TRUE(vpn.windows->admin);
    EXPECT_EQ(vpn.windows->installer.name, "orvik-vpn_2.10.3.exe");
    EXPECT_EQ(vpn.windows->installer.url, QUrl("https://dl.orvik.example/vpn/setup.exe?v=2"));
    EXPECT_EQ(vpn.windows->installer.size, 12345);
    EXPECT_EQ(vpn.windows->installer.sha256, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    ASSERT_TRUE(vpn.android);
    EXPECT_EQ(vpn.android->version, (SemVer{1, 4, 0}));
    // A signed 32-bit size would fail here, since it ends at 2,147,483,647.
    EXPECT_EQ(vpn.android->apk.size, 3000000000LL); // over 2 GiB

    // A product with neither platform is valid: both are empty optionals, and the changelog lists
    // are empty rather than an error.
    const CatalogProduct& hub = c.products[1];
    EXPECT_EQ(hub.id, "hub");
    EXPECT_TRUE(hub.changelogRu.isEmpty());
    EXPECT_TRUE(hub.changelogEn.isEmpty());
    EXPECT_FALSE(hub.windows);
    EXPECT_FALSE(hub.android);
}

// One change of the sample: a value set at a JSON pointer, or the key removed.
struct Edit {
    const char* pointer;
    // A JSON null counts as a value. {"/products/0/windows", nullptr} leaves the key in place
    // holding null, while std::nullopt takes the key away.
    std::optional<Json> value; // nothing: remove the key
};

struct Case {
    const char* label;
    std::vector<Edit> edits;
    // Compared with the whole message, not with a part of it.
    const char* message; // nullptr: accepted
};

// The edits run in order on a new copy of the sample, so rows cannot affect each other. Removal
// goes through the parent: for "/products/0/id" that is "/products/0", and back() gives "id".
// Erasing by key needs an object as the parent, so an array item can be set but not removed this
// way.
Json edited(const std::vector<Edit>& edits) {
    Json doc = test::sampleCatalogJson();
    for (const Edit& e : edits) {
        const Json::json_pointer ptr(e.pointer);
        if (e.value)
            doc[ptr] = *e.value;
        else
            doc[ptr.parent_pointer()].erase(ptr.back());
    }
    return doc;
}

// Must stay above kCases: both are initialised at run time in the order they are written, and a
// row there copies this string. It is the sample's AppId with its hex letters in lower case.
const std::string kAppIdLower = "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}";

// Rows with two faults fix the order of checks: format 3 together with issuedAt "x" must give the
// format message. "products in order" edits product 1 before product 0 and still expects the
// message for product 0. An empty and a mistyped text field can share a message: issuedAt as ""
// and as 5 both give "Нет поля issuedAt". A size must be a positive JSON integer within signed 64
// bits, so 1.0 and 18446744073709551615 are refused just as 0 is.
const Case kCases[] = {
    // root
    {"format 2", {{"/format", 2}}, "Неизвестный формат каталога: 2"},
    {"format as a string", {{"/format", "1"}}, "Неизвестный формат каталога: 1"},
    {"no format", {{"/format", std::nullopt}}, "Неизвестный формат каталога: null"},
    {"issuedAt a word", {{"/issuedAt", "yesterday"}}, "issuedAt"},
    {"issuedAt empty", {{"/issuedAt", ""}}, "Нет поля issuedAt"},
    {"issuedAt a number", {{"/issuedAt", 5}}, "Нет поля issuedAt"},
    {"products an object", {{"/products", Json::object()}}, "products"},
    {"no products", {{"/products", std::nullopt}}, "products"},
    {"no keyId", {{"/keyId", std::nullopt}}, "Нет поля keyId"},
    {"empty product list", {{"/products", Json::array()}}, nullptr},
    {"root checks in row order", {{"/format", 3}, {"/issuedAt", "x"}}, "Неизвестный формат каталога: 3"},
    {"issuedAt before products", {{"/issuedAt", "x"}, {"/products", 1}}, "issuedAt"},
    // product
    {"product not an object", {{"/products/1", 5}}, "Ожидался объект: product"},
    {"upper-case id", {{"/products/0/id", "VPN"}}, "Неизвестный продукт: VPN"},
    {"no id", {{"/products/0/id", std::nullopt}}, "Нет поля id"},
    {"no changelog", {{"/products/0/changelog", std::nullopt}}, "Ожидался объект: changelog"},
    {"changelog a list", {{"/products/0/changelog", Json::array()}}, "Ожидался объект: changelog"},
    {"null changelog lists", {{"/products/0/changelog/ru", nullptr}}, nullptr},
    {"changelog line a number", {{"/products/0/changelog/en/1", 7}}, "changelog"},
    {"no name", {{"/products/0/name", std::nullopt}}, "Нет поля name"},
    {"description a string", {{"/products/0/description", "VPN"}}, "Ожидался объект: text"},
    {"description without en", {{"/products/0/description/en", ""}}, "Нет поля en"},
    {"windows null", {{"/products/0/windows", nullptr}}, nullptr},
    {"windows a list", {{"/products/0/windows", Json::array()}}, "Ожидался объект: windows"},
    {"android a number", {{"/products/0/android", 1}}, "Ожидался объект: android"},
    {"id before changelog", {{"/products/0/id", "x"}, {"/products/0/changelog", std::nullopt}}, "Неизвестный продукт: x"},
    {"changelog before name", {{"/products/0/changelog", std::nullopt}, {"/products/0/name", std::nullopt}}, "Ожидался объект: changelog"},
    {"description before changelog lines", {{"/products/0/changelog/ru/0", 1}, {"/products/0/description", 1}}, "Ожидался объект: text"},
    {"changelog lines before windows", {{"/products/0/changelog/ru/0", 1}, {"/products/0/windows/exe", ""}}, "changelog"},
    {"windows before android", {{"/products/0/android/date", ""}, {"/products/0/windows/date", ""}}, "Нет поля date"},
    {"products in order", {{"/products/1/id", "b"}, {"/products/0/id", "a"}}, "Неизвестный продукт: a"},
    // windows
    {"appId lower-case", {{"/products/0/windows/appId", kAppIdLower}}, "Плохой AppId: {3f2504e0-4f89-11d3-9a0c-0305e82c3301}"},
    {"appId without braces", {{"/products/0/windows/appId", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"}}, "Плохой AppId: 3F2504E0-4F89-11D3-9A0C-0305E82C3301"},
    {"appId with a trailing newline", {{"/products/0/windows/appId", "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}\n"}}, "Плохой AppId: {3F2504E0-4F89-11D3-9A0C-0305E82C3301}\n"},
    {"exe upper-case", {{"/products/0/windows/exe", "Orvik.EXE"}}, "Плохое имя exe: Orvik.EXE"},
    {"exe with a backslash", {{"/products/0/windows/exe", "bin\\Orvik.exe"}}, "Плохое имя exe: bin\\Orvik.exe"},
    {"windows version two-part", {{"/products/0/windows/version", "1.2"}}, "Не версия: 1.2"},
    {"no windows date", {{"/products/0/windows/date", std::nullopt}}, "Нет поля date"},
    {"no installer", {{"/products/0/windows/installer", std::nullopt}}, "Ожидался объект: file"},
    {"appId before exe", {{"/products/0/windows/exe", "x"}, {"/products/0/windows/appId", "x"}}, "Плохой AppId: x"},
    // release file
    {"name with a slash", {{"/products/0/windows/installer/name", "a/b.exe"}}, "Плохое имя файла: a/b.exe"},
    {"name ..", {{"/products/0/windows/installer/name", ".."}}, "Плохое имя файла: .."},
    {"name empty", {{"/products/0/windows/installer/name", ""}}, "Нет поля name"},
    {"url over http", {{"/products/0/windows/installer/url", "http://dl.orvik.example/x.exe"}}, "Чужой адрес файла: http://dl.orvik.example/x.exe"},
    {"url on a glued host", {{"/products/0/windows/installer/url", "https://evilorvik.example/x"}}, "Чужой адрес файла: https://evilorvik.example/x"},
    {"sha256 upper-case", {{"/products/0/windows/installer/sha256", "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF"}}, "Плохой sha256"},
    {"sha256 short", {{"/products/0/windows/installer/sha256", "0011"}}, "Плохой sha256"},
    {"size 0", {{"/products/0/windows/installer/size", 0}}, "Плохой размер"},
    {"size -1", {{"/products/0/windows/installer/size", -1}}, "Плохой размер"},
    {"size 1.5", {{"/products/0/windows/installer/size", 1.5}}, "Плохой размер"},
    {"size 1.0", {{"/products/0/windows/installer/size", 1.0}}, "Плохой размер"},
    {"size a string", {{"/products/0/windows/installer/size", "12345"}}, "Плохой размер"},
    {"size beyond 64 bits", {{"/products/0/windows/installer/size", 18446744073709551615ULL}}, "Плохой размер"},
    {"no size", {{"/products/0/windows/installer/size", std::nullopt}}, "Плохой размер"},
    {"sha256 before size", {{"/products/0/windows/installer/size", 0}, {"/products/0/windows/installer/sha256", "x"}}, "Плохой sha256"},
    {"url before sha256", {{"/products/0/windows/installer/sha256", "x"}, {"/products/0/windows/installer/url", "https://a.test/"}}, "Чужой адрес файла: https://a.test/"},
    // android
    {"package upper-case", {{"/products/0/android/package", "Example.vpn"}}, "Плохой package: Example.vpn"},
    {"package one part", {{"/products/0/android/package", "vpn"}}, "Плохой package: vpn"},
    {"android version", {{"/products/0/android/version", "v1.4.0"}}, "Не версия: v1.4.0"},
    {"no apk", {{"/products/0/android/apk", std::nullopt}}, "Ожидался объект: file"},
    {"apk size", {{"/products/0/android/apk/size", 0}}, "Плохой размер"},
};

TEST_F(CatalogModel, EachFaultEndsParsingWithItsMessage) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Json doc = edited(c.edits);
        // These rows guard against too much strictness: an empty product list, a null changelog
        // list and a null windows must stay valid.
        if (!c.message) {
            EXPECT_NO_THROW(Catalog::fromJson(doc));
            continue;
        }
        // EXPECT_THROW could not compare the message. If nothing is thrown, ADD_FAILURE records
        // that and the loop goes on to the next row; an exception that is not a FormatError leaves
        // the loop and fails the test.
        try {
            Catalog::fromJson(doc);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}

// Values that merely look true do not count: the text "true" and the number 1 both give false.
// Unlike a bad appId or exe, a missing or mistyped admin does not stop the parse; it leaves the
// flag off.
TEST_F(CatalogModel, AdminIsTrueOnlyForJsonTrue) {
    const std::pair<std::optional<Json>, bool> cases[] = {
        {Json(true), true}, {Json("true"), false}, {Json(1), false},
        {Json(nullptr), false}, {Json(false), false}, {std::nullopt, false}};
    for (const auto& [value, admin] : cases) {
        const Catalog c = Catalog::fromJson(edited({{"/products/0/windows/admin", value}}));
        EXPECT_EQ(c.products[0].windows->admin, admin) << (value ? value->dump() : "absent");
    }
}

// The error depends on the level of the fault. Null in place of a list is accepted and a number
// inside a list gives a FormatError, but a string or number in place of the whole list gives a
// TypeError.
TEST_F(CatalogModel, AChangelogListThatIsNotAnArrayIsATypeError) {
    EXPECT_THROW(Catalog::fromJson(edited({{"/products/0/changelog/ru", "Новое"}})), TypeError);
    EXPECT_THROW(Catalog::fromJson(edited({{"/products/0/changelog/en", 3}})), TypeError);
}

TEST_F(CatalogModel, AMalformedUrlFailsWithTheUriParsersError) {
    // The first address has a port above 65535, the second a raw space. Both name an allowed host
    // over https, so the failure has to come from parsing the address and not from the check for a
    // foreign one.
    for (const char* url : {"https://dl.orvik.example:99999999/", "https://dl.orvik.example/a b"}) {
        try {
            Catalog::fromJson(edited({{"/products/0/windows/installer/url", url}}));
            ADD_FAILURE() << "accepted " << url;
        } catch (const FormatError& e) {
            // The prefix alone is compared, which leaves the rest of the message free to vary.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Неверный адрес: "))) << e.message().toStdString();
        }
    }
}

TEST_F(CatalogModel, KeepsDocumentOrderAndDuplicateIds) {
    const Catalog c = Catalog::fromJson(edited({{"/products/1/id", "vpn"}, {"/products/0/id", "notes"}}));
    ASSERT_EQ(c.products.size(), 2u);
    EXPECT_EQ(c.products[0].id, "notes");
    EXPECT_EQ(c.products[1].id, "vpn");
    // The sample's second product is already hub, so this edit gives two products with that id.
    // The second is still found at index 1: duplicates are neither merged nor refused.
    EXPECT_EQ(Catalog::fromJson(edited({{"/products/0/id", "hub"}})).products[1].id, "hub");
}

TEST_F(CatalogModel, AllowedUrlAcceptsOnlyHttpsOnTheVendorDomainWithoutUserInfo) {
    // The host must be orvik.example itself or end in it after a dot. "evilorvik.example" ends in
    // the same letters without the dot, and "orvik.example.evil.test" merely begins with them.
    // Upper case in scheme and host makes no difference, a port such as 8443 is accepted, and a
    // user name is enough for a refusal even without a password. An address with no host or no
    // scheme is refused as well.
    const std::pair<const char*, bool> cases[] = {
        {"https://orvik.example/file.exe", true},
        {"https://dl.orvik.example/file.exe", true},
        {"https://a.b.orvik.example/file.exe?x=1", true},
        {"https://dl.orvik.example:8443/file.exe", true},
        {"HTTPS://DL.Orvik.Example/file.exe", true},
        {"http://orvik.example/file.exe", false},
        {"http://dl.orvik.example/file.exe", false},
        {"ftp://orvik.example/file.exe", false},
        {"https://evilorvik.example/file.exe", false},
        {"https://orvik.example.evil.test/file.exe", false},
        {"https://user@orvik.example/file.exe", false},
        {"https://user:pw@dl.orvik.example/file.exe", false},
        {"https:///file.exe", false},
        {"/downloads/file.exe", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(ReleaseFile::allowedUrl(QUrl(QString::fromLatin1(url))), allowed) << url;
}

} // namespace
