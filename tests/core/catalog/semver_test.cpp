/*
 * Checks SemVer through its parser, ordering, hashing and text form. The parse table goes through
 * tryParse, which answers with an optional, while the other tests use parse, which throws
 * FormatError on text it can't read. Equality and both hash functions are tested together, because
 * QSet and the standard containers need equal values to hash alike.
 */
#include "core/catalog/semver.h"
#include "core/system/errors.h"

#include <QSet>

#include <gtest/gtest.h>

#include <unordered_set>

using namespace orvik;

namespace {

struct ParseCase {
    const char* text; // nullptr: a missing text
    std::optional<SemVer> expected;
};

TEST(SemVer, TryParseReadsThreeNumbersAtTheStartAndNothingElse) {
    const ParseCase cases[] = {
        {"1.2.3", SemVer{1, 2, 3}},
        {"  3.0.1  ", SemVer{3, 0, 1}},
        {"2.10.3-beta", SemVer{2, 10, 3}},
        {"1.2.3+45", SemVer{1, 2, 3}},
        {"1.2.3.4", SemVer{1, 2, 3}},
        {"02.0.010", SemVer{2, 0, 10}},
        {"9223372036854775807.0.0", SemVer{9223372036854775807LL, 0, 0}},
        {"1.2", std::nullopt},
        {"v1.2.3", std::nullopt},
        {"1.2.x", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
        {"9223372036854775808.0.0", std::nullopt}, // beyond 64 bits
        {"\u0661.\u0662.\u0663", std::nullopt},    // digits of another script
    };
    for (const auto& c : cases) {
        // A null pointer becomes a null QString, so the "" and nullptr rows cover an empty and a
        // null string separately.
        const QString text = c.text ? QString::fromUtf8(c.text) : QString();
        EXPECT_EQ(SemVer::tryParse(text), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(SemVer, ParseFailsWithTheVersionMessage) {
    try {
        SemVer::parse(QStringLiteral("1.2"));
        FAIL() << "parsed";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не версия: 1.2"));
    }
}

TEST(SemVer, OrderIsNumericPerField) {
    const auto v = [](const char* t) { return SemVer::parse(QString::fromLatin1(t)); };
    // Compared as text, "1.10.0" would come before "1.9.9", since '1' sorts before '9'; as
    // numbers, 10 is above 9.
    EXPECT_LT(v("1.9.9"), v("1.10.0"));
    EXPECT_GT(v("1.10.0").compareTo(v("1.9.9")), 0);
    EXPECT_LT(v("1.9.9").compareTo(v("1.10.0")), 0);
    EXPECT_LT(v("1.2.9"), v("1.3.0"));
    EXPECT_LT(v("0.99.99"), v("1.0.0"));
    EXPECT_EQ(v("2.0.0").compareTo(v("2.0.0")), 0);
    EXPECT_FALSE(v("2.0.0") < v("2.0.0"));
}

TEST(SemVer, EqualVersionsAreEqualAndHashAlike) {
    const SemVer a = SemVer::parse(QStringLiteral("1.2.3"));
    const SemVer b = SemVer::parse(QStringLiteral("1.2.3-rc1"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<SemVer>{}(a), std::hash<SemVer>{}(b));
    EXPECT_NE(a, (SemVer{1, 2, 4}));
    // Parsing drops the "-rc1" suffix, so a and b are the same element and three insertions leave
    // two.
    QSet<SemVer> set{a, b, SemVer{3, 2, 1}};
    EXPECT_EQ(set.size(), 2);
}

TEST(SemVer, TextFormHasNoLeadingZeros) {
    EXPECT_EQ(SemVer::parse(QStringLiteral("02.0.010")).toString(), QStringLiteral("2.0.10"));
    EXPECT_EQ((SemVer{10, 0, 7}).toString(), QStringLiteral("10.0.7"));
}

} // namespace
