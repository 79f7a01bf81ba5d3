/*
 * Checks the layout breakpoints and the short time and date texts in English and Russian. The
 * formatter reads the current time and zone through two replaceable static functions, and the
 * fixture points them at a fixed moment in Berlin, so the results do not depend on the machine.
 * The language comes from the application settings and is switched inside the tests.
 */
#include "core/l10n/app_settings.h"
#include "core/ui/ov_format.h"
#include "core/ui/ov_layout.h"
#include "tests/support/temp_data_dir.h"

#include <gtest/gtest.h>

namespace orvik {
namespace {

// A breakpoint belongs to the larger layout: 719.9 is still phone and 720 is tablet, 1099.9 is
// still tablet and 1100 is desktop.
TEST(LayoutOf, Boundaries) {
    const std::pair<double, OvLayout> cases[] = {
        {0, OvLayout::phone},         {400, OvLayout::phone},    {719.9, OvLayout::phone},
        {720, OvLayout::tablet},      {1099.9, OvLayout::tablet}, {1100, OvLayout::desktop},
        {1920, OvLayout::desktop},
    };
    for (const auto& [width, expected] : cases)
        EXPECT_EQ(layoutOf(width), expected) << width;
}

class OvFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        OvFormat::zone = [] { return QTimeZone("Europe/Berlin"); }; // has daylight saving
        setNow(QDateTime(QDate(2026, 3, 10), QTime(14, 5, 0), QTimeZone("Europe/Berlin")));
    }
    // The two functions are static and outlive the fixture, so without this later tests in the
    // same process would keep the frozen time and the Berlin zone.
    void TearDown() override {
        OvFormat::clock = [] { return QDateTime::currentDateTime(); };
        OvFormat::zone = [] { return QTimeZone::systemTimeZone(); };
    }
    void setNow(const QDateTime& now) {
        _now = now;
        // Captures a copy of the time and not the fixture, so the function never refers to a
        // destroyed object.
        OvFormat::clock = [now] { return now; };
    }
    QDateTime local(int y, int m, int d, int h, int min, int s = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone("Europe/Berlin"));
    }
    void locale(const char* value) { AppSettings::instance().setLocale(QLatin1String(value)); }
    test::TempDataDir _dir;
    QDateTime _now;
};

// Under an hour the text counts whole minutes, rounded down; later on the same day it is the time,
// then calendar days up to 59, then the date.
TEST_F(OvFormatTest, AgoInBothLanguages) {
    struct Case {
        QDateTime now, t;
        const char* en;
        const char* ru;
    };
    const QDateTime now = local(2026, 3, 10, 14, 5);
    // The pairs sit on both sides of each limit: 59 s and 60 s, 59 and 60 days. At 00:30 a moment
    // 61 minutes ago is already yesterday, because calendar days count and not elapsed hours;
    // likewise 31 December is 2 days before 2 January despite the new year.
    const Case cases[] = {
        {now, now.addSecs(-30), "now", "сейчас"},
        {now, now.addSecs(120), "now", "сейчас"}, // in the future
        {now, now.addSecs(-59), "now", "сейчас"},
        {now, now.addSecs(-60), "1 min ago", "1 мин назад"},
        {now, now.addSecs(-59 * 60 - 59), "59 min ago", "59 мин назад"},
        {now, now.addSecs(-61 * 60), "13:04", "13:04"},
        {local(2026, 3, 10, 0, 30), local(2026, 3, 9, 23, 29), "yesterday", "вчера"},
        {now, local(2026, 3, 1, 9, 7), "9 days ago", "9 дн. назад"},
        {now, now.addDays(-59), "59 days ago", "59 дн. назад"},
        {now, now.addDays(-60), "Jan 9", "9 янв"},
        {local(2027, 1, 2, 10, 0), local(2026, 12, 31, 10, 0), "2 days ago", "2 дн. назад"},
        {now, local(2025, 5, 5, 8, 0), "May 5 2025", "5 мая 2025"},
        // Across the spring shift (29 March 2026): a 23-hour day is still one day.
        {local(2026, 3, 30, 0, 30), local(2026, 3, 29, 0, 10), "yesterday", "вчера"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t.toString(Qt::ISODate).toStdString() + " seen at " + c.now.toString(Qt::ISODate).toStdString());
        // Every row brings its own present moment, so the clock is set before formatting.
        setNow(c.now);
        locale("en");
        EXPECT_EQ(OvFormat::ago(c.t).toStdString(), c.en);
        locale("ru");
        EXPECT_EQ(OvFormat::ago(c.t).toStdString(), c.ru);
    }
}

// Hours and minutes are padded to two digits, and the moment is converted to the formatter's zone
// first.
TEST_F(OvFormatTest, TimeIsLocalAndPadded) {
    EXPECT_EQ(OvFormat::time(local(2026, 3, 10, 9, 7)), QStringLiteral("09:07"));
    EXPECT_EQ(OvFormat::time(local(2026, 3, 10, 14, 5)), QStringLiteral("14:05"));
    // A UTC timestamp is shown in the local zone (UTC+1 in winter).
    EXPECT_EQ(OvFormat::time(QDateTime(QDate(2026, 1, 1), QTime(23, 30), QTimeZone::utc())), QStringLiteral("00:30"));
}

// The year appears only when it differs from that of the given present, here 2026: a day in March
// 2025 shows it, while 31 December 2026 does not, although it lies ahead.
TEST_F(OvFormatTest, DateFollowsTheSettingItself) {
    struct Case {
        const char* setting;
        QDateTime t;
        const char* expected;
    };
    const Case cases[] = {
        {"en", local(2026, 1, 9, 12, 0), "Jan 9"},  {"ru", local(2026, 1, 9, 12, 0), "9 янв"},
        {"en", local(2025, 3, 5, 12, 0), "Mar 5 2025"}, {"ru", local(2025, 3, 5, 12, 0), "5 мар 2025"},
        {"ru", local(2026, 5, 1, 12, 0), "1 мая"},  {"en", local(2026, 12, 31, 12, 0), "Dec 31"},
        // Anything but exactly "en" is Russian.
        {"EN", local(2026, 2, 3, 12, 0), "3 фев"},
    };
    for (const Case& c : cases) {
        locale(c.setting);
        EXPECT_EQ(OvFormat::_date(c.t, _now).toStdString(), c.expected) << c.setting;
    }
}

// Pads to at least two digits and never cuts, so 123 stays as it is.
TEST(OvFormat, Two) {
    const std::pair<int, const char*> cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {59, "59"}, {123, "123"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(OvFormat::_two(n).toStdString(), text);
}

} // namespace
} // namespace orvik
