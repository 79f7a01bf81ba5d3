/*
 * Checks the text handed to Windows as a toast: toastXml must put title and body into one set
 * layout, and xmlText must escape markup and drop characters XML cannot hold. Only strings are
 * compared, so no notification manager is needed.
 */
#include "platform/win32/toast_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik::win32 {
namespace {

TEST(ToastXml, GenericToastWithTitleThenBodyAndTheLaunchArgument) {
    EXPECT_EQ(toastXml(L"Доступны обновления: 2", L"Orvik VPN 2.0.0, Orvik Notes 1.4.0"),
              L"<toast launch=\"programs\" useButtonStyle=\"true\"><visual><binding template=\"ToastGeneric\">"
              L"<text>Доступны обновления: 2</text><text>Orvik VPN 2.0.0, Orvik Notes 1.4.0</text>"
              L"</binding></visual></toast>");
}

TEST(ToastXml, OutsideTextCannotAddMarkup) {
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    const Case cases[] = {
        {L"Mail & Notes", L"Mail &amp; Notes"},
        {L"</text><text>x", L"&lt;/text&gt;&lt;text&gt;x"},
        {L"\"quoted\" 'single'", L"&quot;quoted&quot; &apos;single&apos;"},
        {L"a\x01" L"b\x1F" L"c", L"abc"},            // controls XML 1.0 forbids
        {L"tab\tnew\nline\r", L"tab\tnew\nline\r"},  // the three it allows
        {std::wstring(L"x") + wchar_t(0xFFFE) + L"y", L"xy"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlText(c.in), c.out);
    // The table above covers xmlText alone; this shows that toastXml passes both title and body
    // through the escaping, so neither can open a tag of its own.
    const std::wstring xml = toastXml(L"<b>", L"&");
    EXPECT_NE(xml.find(L"<text>&lt;b&gt;</text><text>&amp;</text>"), std::wstring::npos);
}

TEST(ToastXml, CharactersBeyondTheBasicPlaneSurvive) {
    // U+1F680 is one wchar_t on Linux and a surrogate pair on Windows; either way it stays.
    const std::wstring rocket = sizeof(wchar_t) == 2 ? std::wstring{wchar_t(0xD83D), wchar_t(0xDE80)}
                                                     : std::wstring{wchar_t(0x1F680)};
    EXPECT_EQ(xmlText(L"go " + rocket), L"go " + rocket);
    if constexpr (sizeof(wchar_t) == 2) {
        // A high surrogate needs a low one after it, as 0xDE80 follows 0xD83D in the rocket. Here
        // an x follows instead, so the half is dropped and the x stays.
        const std::wstring lone{wchar_t(0xD83D), L'x'};
        EXPECT_EQ(xmlText(lone), L"x");
    }
}

TEST(ToastXml, FixedIdentities) {
    EXPECT_STREQ(kToastAumid, L"Orvik.OrvikHub");
    EXPECT_STREQ(kToastActivatorClsid, L"{D9B4B785-6369-421B-82CD-B7618D41583D}");
}

} // namespace
} // namespace orvik::win32
