/*
 * Checks that parseIso8601() turns text with a zone into a UTC instant and text without one into
 * local time, and gives no value for anything else. The zoned results are compared through
 * toIso8601UtcMs(), which writes UTC with three digits of milliseconds.
 */
#include "core/system/iso8601.h"

#include <gtest/gtest.h>

using namespace orvik;

namespace {

TEST(Iso8601, ZonedTextsAreUtcInstants) {
    // The offset is subtracted to reach UTC: 12:30 at +03:00 is 09:30, 02:00 at -07 is 09:00, and
    // 00:30 at +01:00 falls on the day before, at 23:30. Of .123456 only the milliseconds .123
    // remain.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-21T09:00:00Z", "2026-12-21T09:00:00.000Z"},
        {"2026-12-21T09:00:00.123456Z", "2026-12-21T09:00:00.123Z"},
        {"2026-12-21T12:30:00+03:00", "2026-12-21T09:30:00.000Z"},
        {"2026-12-21T12:30:00+0300", "2026-12-21T09:30:00.000Z"},
        {"2026-12-21 02:00:00-07", "2026-12-21T09:00:00.000Z"},
        {"20261221T090000Z", "2026-12-21T09:00:00.000Z"},
        {"2026-12-21T00:30:00+01:00", "2026-12-20T23:30:00.000Z"},
        {"2026-12-21T09:00Z", "2026-12-21T09:00:00.000Z"},
    };
    for (const auto& [in, out] : cases) {
        auto t = parseIso8601(QString::fromLatin1(in));
        ASSERT_TRUE(t) << in;
        EXPECT_EQ(t->timeSpec(), Qt::UTC) << in;
        EXPECT_EQ(toIso8601UtcMs(*t), QLatin1String(out)) << in;
    }
}

TEST(Iso8601, UnzonedTextsAndDatesAreLocalTime) {
    auto t = parseIso8601("2026-12-21T09:15:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(t->time(), QTime(9, 15));
    auto d = parseIso8601("2026-12-21");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(d->date(), QDate(2026, 12, 21));
    // A date without a time means the start of that day.
    EXPECT_EQ(d->time(), QTime(0, 0));
}

TEST(Iso8601, NonsenseDoesNotParse) {
    // Some of these have the right shape but no such value, such as 30 February, minute 60 or an
    // offset of 25 hours. Others have a stray part: a T with no time after it, a leading space, or
    // a zone on a bare date.
    for (const char* s : {"", "yesterday", "2026-13-01", "2026-02-30", "2026-12-21T25:00:00Z", "2026-12-21T09:60Z",
                          "2026-12-21T09:00:00+25:00", "2026/12/21", "2026-12-21T", " 2026-12-21", "2026-12-21Z",
                          // the whole text, not a valid one followed by a newline
                          "2026-12-21T09:00:00Z\n", "2026-12-21\n", "2026-12-21T09:00\n",
                          // digits of other scripts
                          "\u0662\u0660\u0662\u0666-12-21"}) {
        EXPECT_FALSE(parseIso8601(QString::fromUtf8(s))) << s;
    }
}

} // namespace
