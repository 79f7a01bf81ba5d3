/*
 * Checks the Russian and English wording of the server screen: uptime, time since the address
 * changed, rouble amounts, Russian count words and the figures assembled from them. Most tests
 * walk a table of inputs and expected strings, choosing the language through the shared
 * AppSettings instance just before they ask for a text. The last two tests pass a whole ServerInfo
 * to serverFigures and pick results by position, so the order of the figures matters as well as
 * their words.
 */
#include "core/l10n/app_settings.h"
#include "features/server/server_texts.h"
#include "tests/support/temp_data_dir.h"

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// The locale is set on one shared settings object, so it stays in force from one case to the next.
// Each check that depends on the language therefore calls lang() first.
class ServerTexts : public ::testing::Test {
protected:
    test::TempDataDir data;
    void lang(const char* l) { AppSettings::instance().setLocale(l); }
};

TEST_F(ServerTexts, Uptime) {
    struct Case { std::chrono::seconds uptime; const char* ru; const char* en; };
    // Parts that do not fill a unit are dropped, not rounded: 59 s is still 0 min. From 24 h on,
    // days and hours replace hours and minutes, so 25 h 5 min reads as 1 day 1 hour and the 5
    // minutes vanish. A negative uptime reads as zero.
    const Case cases[] = {
        {0s, "0 мин", "0 min"},
        {59s, "0 мин", "0 min"},
        {60s, "1 мин", "1 min"},
        {59min + 59s, "59 мин", "59 min"},
        {1h, "1 ч 0 мин", "1h 0 min"},
        {23h + 59min, "23 ч 59 мин", "23h 59 min"},
        {24h, "1 д 0 ч", "1d 0h"},
        {25h + 5min, "1 д 1 ч", "1d 1h"},
        {24h * 400 + 13h, "400 д 13 ч", "400d 13h"},
        {-5s, "0 мин", "0 min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uptime.count());
        lang("ru");
        EXPECT_EQ(serverUptimeText(c.uptime), QString::fromUtf8(c.ru));
        lang("en");
        EXPECT_EQ(serverUptimeText(c.uptime), QString::fromUtf8(c.en));
    }
}

TEST_F(ServerTexts, SinceTheAddressChanged) {
    const QDateTime now = QDateTime::fromString("2026-12-21T12:00:00Z", Qt::ISODate);
    struct Case { std::optional<std::chrono::seconds> ago; const char* ru; const char* en; };
    // Anything under an hour counts as recent, then whole hours, then whole days. The Russian word
    // for days follows the number: 1 and 21 share a form, 2 and 22 another, while 5, 11 and 25
    // take the third.
    const Case cases[] = {
        {std::nullopt, "смена не зафиксирована", "no change recorded"},
        {-3600s, "сменён недавно", "changed recently"}, // a change time in the future
        {0s, "сменён недавно", "changed recently"},
        {59min, "сменён недавно", "changed recently"},
        {1h, "сменён 1 ч назад", "changed 1 h ago"},
        {23h + 59min, "сменён 23 ч назад", "changed 23 h ago"},
        {24h, "сменён 1 день назад", "changed 1 day ago"},
        {24h * 2, "сменён 2 дня назад", "changed 2 days ago"},
        {24h * 5, "сменён 5 дней назад", "changed 5 days ago"},
        {24h * 11, "сменён 11 дней назад", "changed 11 days ago"},
        {24h * 21, "сменён 21 день назад", "changed 21 days ago"},
        {24h * 22, "сменён 22 дня назад", "changed 22 days ago"},
        {24h * 25, "сменён 25 дней назад", "changed 25 days ago"},
    };
    for (const Case& c : cases) {
        // The trace needs a plain number, so a missing time is printed as -1.
        SCOPED_TRACE(c.ago ? c.ago->count() : -1);
        // Subtracting the age gives the moment of the change. An age of -3600 s lands one hour
        // after now, which is how the future case is made.
        const std::optional<QDateTime> at = c.ago ? std::optional(now.addSecs(-c.ago->count())) : std::nullopt;
        lang("ru");
        EXPECT_EQ(serverAgoText(at, now), QString::fromUtf8(c.ru));
        lang("en");
        EXPECT_EQ(serverAgoText(at, now), QString::fromUtf8(c.en));
    }
}

TEST_F(ServerTexts, Roubles) {
    struct Case { double amount; const char* ru; const char* en; };
    // Two decimals appear only when the amount has a fraction: 12.5 gives 12,50 but 150 stays 150.
    // The language changes the decimal mark, and thousands are not grouped.
    const Case cases[] = {
        {150, "150 ₽", "150 ₽"},     {12.5, "12,50 ₽", "12.50 ₽"}, {950.5, "950,50 ₽", "950.50 ₽"},
        {0, "0 ₽", "0 ₽"},           {0.01, "0,01 ₽", "0.01 ₽"},   {-35, "-35 ₽", "-35 ₽"},
        {1234567, "1234567 ₽", "1234567 ₽"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        lang("ru");
        EXPECT_EQ(_rub(c.amount), QString::fromUtf8(c.ru));
        lang("en");
        EXPECT_EQ(_rub(c.amount), QString::fromUtf8(c.en));
    }
}

TEST_F(ServerTexts, RussianCountWords) {
    struct Case { qint64 n; const char* word; };
    // The last digit picks the form, except that 11 to 14 take the third one. So 101 goes with 1,
    // but 111 goes with 11. The sign is ignored: -1 reads like 1.
    const Case cases[] = {{0, "смен"},   {1, "смену"},  {2, "смены"},  {4, "смены"},  {5, "смен"},
                          {11, "смен"},  {12, "смен"},  {14, "смен"},  {21, "смену"}, {22, "смены"},
                          {101, "смену"}, {111, "смен"}, {112, "смен"}, {-1, "смену"}, {-12, "смен"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ruPlural(c.n, "смену", "смены", "смен"), QString::fromUtf8(c.word));
    }
}

// Fills only the address and the two fields behind the balance figure. An empty balance stands for
// an account that gave no answer, which differs from a balance of zero.
ServerInfo withBalance(std::optional<double> balance, std::int64_t price) {
    ServerInfo s;
    s.ip = "198.51.100.20";
    s.balanceRub = balance;
    s.ipChangePriceRub = price;
    return s;
}

TEST_F(ServerTexts, TheBalanceFigure) {
    struct Case { std::optional<double> balance; std::int64_t price; const char* value; const char* ru; const char* en; };
    // The count is the balance divided by the price, rounded down: 950.5 / 300 is about 3.17, so 3
    // changes. The products 21 * 150 and 11 * 150 are there to reach the Russian forms for 21 and
    // 11.
    const Case cases[] = {
        {950.5, 300, "950,50 ₽", "хватит на 3 смены IP", "enough for 3 IP changes"},
        {950.5, 1000, "950,50 ₽", "хватит на 0 смен IP", "enough for 0 IP changes"},
        {21 * 150.0, 150, "3150 ₽", "хватит на 21 смену IP", "enough for 21 IP changes"},
        {11 * 150.0, 150, "1650 ₽", "хватит на 11 смен IP", "enough for 11 IP changes"},
        {150, 150, "150 ₽", "хватит на 1 смену IP", "enough for 1 IP change"},
        {std::nullopt, 150, "нет данных", "кабинет не ответил", "the account did not answer"},
        // No price: no count of changes, and no division by it.
        {500, 0, "500 ₽", "цена смены IP неизвестна", "the IP change price is unknown"},
        {500, -10, "500 ₽", "цена смены IP неизвестна", "the IP change price is unknown"},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ru);
        lang("ru");
        const auto ru = serverFigures(withBalance(c.balance, c.price), now);
        // An assertion that stops the test, because the lines below index into the list.
        ASSERT_EQ(ru.size(), 4);
        EXPECT_EQ(ru[1].label, "Баланс play2go");
        EXPECT_EQ(ru[1].value, QString::fromUtf8(c.value));
        EXPECT_EQ(ru[1].sub, QString::fromUtf8(c.ru));
        lang("en");
        EXPECT_EQ(serverFigures(withBalance(c.balance, c.price), now)[1].sub, QString::fromUtf8(c.en));
    }
}

TEST_F(ServerTexts, AddressUptimeAndLoadFigures) {
    const QDateTime now = QDateTime::fromString("2026-12-21T12:00:00Z", Qt::ISODate);
    ServerInfo s = withBalance(100, 150);
    s.ipChangedAt = now.addDays(-3);
    s.uptime = 25h + 5min;
    // Percentages are rounded to whole numbers with halves going up: 12.5 shows as 13, 40.4 as 40
    // and 59.5 as 60.
    s.cpuPct = 12.5;
    s.memPct = 40.4;
    s.diskPct = 59.5;
    // The failed unit counts towards the total but not towards the running ones, hence 2 of 3.
    s.units = {UnitState{"a", {"А", "A"}, UnitRun::running}, UnitState{"b", {"Б", "B"}, UnitRun::failed},
               UnitState{"c", {"В", "C"}, UnitRun::running}};
    lang("ru");
    auto f = serverFigures(s, now);
    EXPECT_EQ(f[0].label, "Адрес");
    EXPECT_EQ(f[0].value, "198.51.100.20");
    EXPECT_EQ(f[0].sub, "сменён 3 дня назад");
    EXPECT_EQ(f[2].label, "Без перезагрузки");
    EXPECT_EQ(f[2].value, "1 д 1 ч");
    EXPECT_EQ(f[2].sub, "работают 2 из 3 служб");
    EXPECT_EQ(f[3].label, "Нагрузка");
    EXPECT_EQ(f[3].value, "ЦП 13 %");
    EXPECT_EQ(f[3].sub, "память 40 %, диск 60 %");
    lang("en");
    f = serverFigures(s, now);
    EXPECT_EQ(f[0].label, "Address");
    EXPECT_EQ(f[1].label, "play2go balance");
    EXPECT_EQ(f[2].label, "Uptime");
    EXPECT_EQ(f[2].sub, "2 of 3 services running");
    EXPECT_EQ(f[3].value, "CPU 13%");
    EXPECT_EQ(f[3].sub, "memory 40%, disk 60%");
}

} // namespace
