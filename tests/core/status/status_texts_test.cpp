/*
 * Checks the Russian and English wording of the status page, along with the rules that choose it:
 * the verdict, combined states, elapsed times, incident lines, grouping, merging and the network
 * conclusion. Small builders make snapshots and incidents from UTC times, and the fixture fixes
 * local time at three hours ahead, so expected hours and day changes can be worked out by hand.
 * Texts depend on a process-wide locale, so they are built inside callbacks that run once under
 * each language. Plural forms recur throughout, which is why counts such as 1, 2, 5, 11, 21 and 22
 * appear so often.
 */
#include "tests/core/status/print_qt.h"
#include "core/l10n/app_settings.h"
#include "core/status/status_texts.h"
#include "tests/support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <functional>

#include <time.h>


using namespace orvik;
using namespace std::chrono;

namespace {

// The year is fixed at 2026. Expected local times are these plus three hours.
QDateTime utc(int month, int day, int h, int m) { return QDateTime(QDate(2026, month, day), QTime(h, m), Qt::UTC); }

// Without given names the service is called id-ru and id-en, so a text built in the wrong language
// shows up in the comparison. A russia of nullopt means not checked, which is different from
// unknown.
ServiceStatus svc(const QString& id, SvcState server, std::optional<SvcState> russia, const char* ru = nullptr,
                  const char* en = nullptr) {
    ServiceStatus s;
    s.id = id;
    s.name = LocalText{ru ? QString::fromUtf8(ru) : id + "-ru", en ? QString::fromUtf8(en) : id + "-en"};
    s.server = server;
    s.russia = russia;
    return s;
}

// Leaving out the end makes an open incident.
Incident inc(const QString& id, const QString& service, SvcState kind, QDateTime start,
             std::optional<QDateTime> end = std::nullopt) {
    return Incident{id, service, kind, std::move(start), std::move(end)};
}

StatusSnapshot snap(QList<ServiceStatus> services, QList<Incident> active = {}) {
    StatusSnapshot s;
    s.checkedAt = utc(12, 21, 9, 0);
    s.overall = SvcState::down;  // takes no part in the verdict
    s.services = std::move(services);
    s.active = std::move(active);
    return s;
}

using Ok = SvcState;

// Local time is fixed at UTC+3 all year for these tests.
class StatusTexts : public ::testing::Test {
protected:
    // In POSIX notation the sign is reversed: MSK-3 lies three hours east of UTC. tzset() makes
    // the C library read the changed variable. Whether TZ was set is stored separately, since
    // qgetenv gives an empty value both for an unset and for an empty one.
    void SetUp() override {
        _hadTz = qEnvironmentVariableIsSet("TZ");
        _oldTz = qgetenv("TZ");
        qputenv("TZ", "MSK-3");
        tzset();
    }
    // An unset variable is removed again and not left empty, and tzset() follows so that later
    // tests do not keep this zone.
    void TearDown() override {
        if (_hadTz)
            qputenv("TZ", _oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    // The text in Russian, then in English.
    std::pair<QString, QString> both(const std::function<QString()>& make) {
        // The callback runs once per locale, so it must build the text itself; a string made
        // beforehand would be the same both times. Russian is left active at the end.
        AppSettings::instance().setLocale("ru");
        const QString ru = make();
        AppSettings::instance().setLocale("en");
        const QString en = make();
        AppSettings::instance().setLocale("ru");
        return {ru, en};
    }
    // The label goes into the failure message, since many cases share the same two comparisons.
    void expectBoth(const char* label, const std::function<QString()>& make, const char* ru, const char* en) {
        const auto [r, e] = both(make);
        EXPECT_EQ(r, QString::fromUtf8(ru)) << label;
        EXPECT_EQ(e, QString::fromUtf8(en)) << label;
    }
    test::TempDataDir data;

private:
    bool _hadTz = false;
    QByteArray _oldTz;
};

// The last digit decides, except that 11 to 14 take the many form. So 21 and 101 are one and 122
// is few, but 111 and 112 are many because the last two digits are looked at first.
TEST_F(StatusTexts, RussianPluralClasses) {
    const std::pair<qint64, RuPluralClass> cases[] = {
        {0, RuPluralClass::many}, {1, RuPluralClass::one},    {2, RuPluralClass::few},   {4, RuPluralClass::few},
        {5, RuPluralClass::many}, {11, RuPluralClass::many},  {12, RuPluralClass::many}, {14, RuPluralClass::many},
        {21, RuPluralClass::one}, {22, RuPluralClass::few},   {101, RuPluralClass::one}, {111, RuPluralClass::many},
        {112, RuPluralClass::many}, {122, RuPluralClass::few},
    };
    for (const auto& [n, c] : cases)
        EXPECT_EQ(ruPluralClass(n), c) << n;
}

// Expected outcome for one snapshot in both languages. The state is the verdict's own and can
// differ from the snapshot's overall value.
struct VerdictCase {
    const char* name;
    StatusSnapshot snapshot;
    SvcState state;
    const char* titleRu;
    const char* titleEn;
    const char* detailRu;
    const char* detailEn;
    const char* sinceRu;  // null: no since line
    const char* sinceEn;
};

TEST_F(StatusTexts, Verdicts) {
    // The first failing service gives the title and the others are counted, so 12 down services
    // read as 11 more.
    QList<ServiceStatus> manyDown;
    for (int i = 0; i < 12; ++i)
        manyDown << svc(QString("s%1").arg(i), Ok::down, Ok::ok);
    // With 22 services, 21 are left over. The Russian noun then takes its singular form, where 11
    // takes the plural.
    QList<ServiceStatus> moreDown = manyDown;
    for (int i = 12; i < 22; ++i)
        moreDown << svc(QString("s%1").arg(i), Ok::down, Ok::ok);

    // Open incidents choose the title before the service rows do: a slow incident wins over a row
    // that is down. Among incidents a down one goes before a slow one that started earlier. A
    // service that works from the server but not from Russia is titled as blocked, and one blocked
    // at the server counts as down. The since line appears with incidents only and shows local
    // time, so 22:00 UTC reads 01:00. Unknown states alone do not spoil the verdict. In the
    // Russian list of unchecked services the first name gets a small letter unless it is Latin.
    const VerdictCase cases[] = {
        {"no services", snap({}), Ok::unknown, "Нет данных о состоянии", "No status data",
         "Сервис состояния пока ничего не сообщил.", "The status service has not reported anything yet.", nullptr,
         nullptr},
        {"all open everywhere", snap({svc("a", Ok::ok, Ok::ok), svc("b", Ok::ok, Ok::ok)}), Ok::ok,
         "Все сервисы работают", "All services are working", "С нашего сервера и из России всё открывается.",
         "Everything opens from our server and from Russia.", nullptr, nullptr},
        {"nothing checked from Russia", snap({svc("a", Ok::ok, std::nullopt), svc("b", Ok::ok, Ok::unknown)}), Ok::ok,
         "Все сервисы работают", "All services are working",
         "С нашего сервера всё работает. Из России сейчас ничего не проверяется.",
         "Everything works from our server. Nothing is being checked from Russia right now.", nullptr, nullptr},
        {"all unknown", snap({svc("a", Ok::unknown, std::nullopt), svc("b", Ok::unknown, std::nullopt)}), Ok::ok,
         "Все сервисы работают", "All services are working",
         "С нашего сервера всё работает. Из России сейчас ничего не проверяется.",
         "Everything works from our server. Nothing is being checked from Russia right now.", nullptr, nullptr},
        {"partial lead",
         snap({svc("site", Ok::ok, std::nullopt, "Сайт Orvik", "Orvik website"),
               svc("id", Ok::ok, std::nullopt, "Orvik ID", "Orvik ID"), svc("vpn", Ok::ok, Ok::ok),
               svc("tg-proxy", Ok::ok, Ok::unknown, "Прокси Telegram", "Telegram proxy")}),
         Ok::ok, "Все сервисы работают", "All services are working",
         "Из России открывается всё, что мы можем проверить. Не проверяются: сайт Orvik и ещё 2.",
         "Everything we can check opens from Russia. Not checked: Orvik website and 2 more.", nullptr, nullptr},
        {"partial lead, one Latin name",
         snap({svc("id", Ok::ok, std::nullopt, "Orvik ID", "Orvik ID"), svc("vpn", Ok::ok, Ok::ok)}), Ok::ok,
         "Все сервисы работают", "All services are working",
         "Из России открывается всё, что мы можем проверить. Не проверяются: Orvik ID.",
         "Everything we can check opens from Russia. Not checked: Orvik ID.", nullptr, nullptr},
        {"partial lead, Ё", snap({svc("e", Ok::ok, std::nullopt, "Ёлка", "Tree"), svc("vpn", Ok::ok, Ok::ok)}),
         Ok::ok, "Все сервисы работают", "All services are working",
         "Из России открывается всё, что мы можем проверить. Не проверяются: ёлка.",
         "Everything we can check opens from Russia. Not checked: Tree.", nullptr, nullptr},
        {"blocked from Russia only", snap({svc("a", Ok::ok, Ok::down, "Почта", "Mail")}), Ok::blocked,
         "Почта не открывается из России", "Mail cannot be opened from Russia",
         "Остальные сервисы работают. Мы уже знаем о сбое.",
         "The other services are working. We already know about the incident.", nullptr, nullptr},
        {"slow row only", snap({svc("a", Ok::slow, Ok::ok, "Почта", "Mail"), svc("b", Ok::ok, Ok::ok)}), Ok::slow,
         "Почта отвечает медленно", "Mail is responding slowly", "Остальные сервисы работают.",
         "The other services are working.", nullptr, nullptr},
        {"server blocked counts as down", snap({svc("a", Ok::blocked, Ok::ok, "Почта", "Mail")}), Ok::down,
         "Почта не работает", "Mail is down", "Остальные сервисы работают. Мы уже знаем о сбое.",
         "The other services are working. We already know about the incident.", nullptr, nullptr},
        {"slow incident before a down row",
         snap({svc("a", Ok::ok, Ok::ok, "Почта", "Mail"), svc("b", Ok::down, Ok::ok)},
              {inc("i1", "a", Ok::slow, utc(12, 21, 7, 5))}),
         Ok::slow, "Почта отвечает медленно", "Mail is responding slowly", "Сбой ещё у 1 сервиса.",
         "1 more service is affected.", "Медленно с 10:05", "Slow since 10:05"},
        {"down incident sorted first, since from the last in own order",
         snap({svc("a", Ok::ok, Ok::ok, "Почта", "Mail")},
              {inc("i1", "a", Ok::slow, utc(12, 21, 6, 0)), inc("i2", "a", Ok::down, utc(12, 21, 6, 30)),
               inc("i3", "x", Ok::slow, utc(12, 21, 6, 40))}),
         Ok::down, "Почта не работает", "Mail is down", "Сбой ещё у 1 сервиса.", "1 more service is affected.",
         "Сбой с 09:30", "Incident since 09:30"},
        {"blocked incident beats slow row; known name", snap({svc("z", Ok::slow, std::nullopt)},
                                                            {inc("i1", "tg-proxy", Ok::blocked, utc(12, 20, 22, 0))}),
         Ok::blocked, "Прокси Telegram не открывается из России", "Telegram proxy cannot be opened from Russia",
         "Сбой ещё у 1 сервиса.", "1 more service is affected.", "Сбой с 01:00", "Incident since 01:00"},
        {"eleven more", snap(manyDown), Ok::down, "s0-ru не работает", "s0-en is down", "Сбой ещё у 11 сервисов.",
         "11 more services are affected.", nullptr, nullptr},
        {"twenty-one more", snap(moreDown), Ok::down, "s0-ru не работает", "s0-en is down",
         "Сбой ещё у 21 сервиса.", "21 more services are affected.", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // verdictOf is called inside the callback because its texts follow the locale in force at
        // the call.
        const auto title = both([&] { return verdictOf(c.snapshot).title; });
        const auto detail = both([&] { return verdictOf(c.snapshot).detail; });
        // A placeholder stands for a missing since line, so an unexpected line and a missing one
        // both fail as a plain text mismatch.
        const auto since = both([&] { return verdictOf(c.snapshot).since.value_or("<none>"); });
        EXPECT_EQ(verdictOf(c.snapshot).state, c.state) << c.name;
        EXPECT_EQ(title.first, QString::fromUtf8(c.titleRu)) << c.name;
        EXPECT_EQ(title.second, QString::fromUtf8(c.titleEn)) << c.name;
        EXPECT_EQ(detail.first, QString::fromUtf8(c.detailRu)) << c.name;
        EXPECT_EQ(detail.second, QString::fromUtf8(c.detailEn)) << c.name;
        EXPECT_EQ(since.first, QString::fromUtf8(c.sinceRu ? c.sinceRu : "<none>")) << c.name;
        EXPECT_EQ(since.second, QString::fromUtf8(c.sinceEn ? c.sinceEn : "<none>")) << c.name;
    }
}

// The worse state wins in the order ok, slow, blocked, down. Unknown gives way to a known state
// and remains only when both sides are unknown.
TEST_F(StatusTexts, CombinedStateAndLabels) {
    EXPECT_EQ(combinedState(Ok::ok, std::nullopt), Ok::ok);
    EXPECT_EQ(combinedState(Ok::unknown, Ok::ok), Ok::ok);
    EXPECT_EQ(combinedState(Ok::unknown, Ok::unknown), Ok::unknown);
    EXPECT_EQ(combinedState(Ok::slow, Ok::blocked), Ok::blocked);
    EXPECT_EQ(combinedState(Ok::blocked, Ok::down), Ok::down);
    EXPECT_EQ(combinedState(Ok::down, Ok::slow), Ok::down);
    // The same state is worded differently in Russian for the server and for Russia, so the two
    // label functions cannot be swapped.
    expectBoth("server blocked", [] { return serverLabel(Ok::blocked); }, "блокировка", "blocked");
    expectBoth("server unknown", [] { return serverLabel(Ok::unknown); }, "нет данных", "no data");
    // No value reads as not checked, while the unknown state above reads as no data.
    expectBoth("russia none", [] { return russiaLabel(std::nullopt); }, "не проверяется", "not checked");
    expectBoth("russia down", [] { return russiaLabel(Ok::down); }, "не открывается", "does not open");
    expectBoth("russia blocked", [] { return russiaLabel(Ok::blocked); }, "заблокировано", "blocked");
}

TEST_F(StatusTexts, AgoAndDuration) {
    // Shared by both tables: in the second one the two text fields hold durations.
    struct Case {
        milliseconds d;
        const char* agoRu;
        const char* agoEn;
    };
    // Units are cut off, not rounded: 9900 ms is still under ten seconds, 61 s is one minute, and
    // 47 h 59 min is 47 hours. Hours run up to 48, so the day count starts at 2. A negative time,
    // as when the clock lies behind the event, reads as just now.
    const Case ago[] = {
        {-5s, "только что", "just now"},
        {9900ms, "только что", "just now"},
        {10s, "10 секунд назад", "10 s ago"},
        {21s, "21 секунду назад", "21 s ago"},
        {61s, "1 минуту назад", "1 min ago"},
        {2min, "2 минуты назад", "2 min ago"},
        {5min, "5 минут назад", "5 min ago"},
        {11min, "11 минут назад", "11 min ago"},
        {12min, "12 минут назад", "12 min ago"},
        {21min, "21 минуту назад", "21 min ago"},
        {22min, "22 минуты назад", "22 min ago"},
        {1h, "1 час назад", "1 h ago"},
        {47h + 59min, "47 часов назад", "47 h ago"},
        {48h, "2 дня назад", "2 days ago"},
        {21 * 24h, "21 день назад", "21 days ago"},
    };
    for (const auto& c : ago)
        expectBoth("ago", [&] { return agoText(c.d); }, c.agoRu, c.agoEn);
    // Below a minute a duration gives no number, unlike the ago text, which counts seconds from
    // ten on.
    const Case duration[] = {
        {59s, "меньше минуты", "under a minute"},
        {60s, "1 минуту", "1 min"},
        {12min, "12 минут", "12 min"},
        {22min, "22 минуты", "22 min"},
        {2h, "2 часа", "2 h"},
        {47h, "47 часов", "47 h"},
        {3 * 24h, "3 дня", "3 days"},
        {5 * 24h, "5 дней", "5 days"},
    };
    for (const auto& c : duration)
        expectBoth("duration", [&] { return durationText(c.d); }, c.agoRu, c.agoEn);
}

TEST_F(StatusTexts, LocalTimeAndDay) {
    // Minutes and hours are padded to two digits: 06:05 UTC becomes 09:05.
    EXPECT_EQ(timeHm(utc(12, 21, 6, 5)), "09:05");
    // Already local time, so no offset is added.
    EXPECT_EQ(timeHm(QDateTime(QDate(2026, 1, 1), QTime(7, 3), Qt::LocalTime)), "07:03");
    expectBoth("day", [] { return dayText(utc(1, 5, 12, 0)); }, "5 янв", "Jan 5");
    // 22:30 UTC on 31 May is 01:30 local on 1 June, so the conversion has to come before the day
    // and month are taken.
    expectBoth("day after local midnight", [] { return dayText(utc(5, 31, 22, 30)); }, "1 июн", "Jun 1");
    expectBoth("may", [] { return dayText(utc(5, 9, 10, 0)); }, "9 мая", "May 9");
}

TEST_F(StatusTexts, IncidentLines) {
    // Knows the mail service only; other ids have to get their name some other way.
    const StatusSnapshot s = snap({svc("mail", Ok::ok, Ok::ok, "Почта", "Mail")});
    const QDateTime start = utc(12, 21, 6, 0);
    struct Case {
        Incident incident;
        const StatusSnapshot* snapshot;
        const char* ru;
        const char* en;
    };
    // An open incident names its local start, 06:00 UTC as 09:00, and an ended one its duration
    // instead. An unknown kind is worded like down. Names come from the snapshot first; vpn-pay is
    // not in it and still gets a proper name, while mystery has none and shows its id.
    const Case cases[] = {
        {inc("1", "mail", Ok::blocked, start), &s, "Почта: блокировка из России с 09:00", "Mail: blocked in Russia since 09:00"},
        {inc("1", "mail", Ok::slow, start), &s, "Почта: медленные ответы с 09:00", "Mail: slow since 09:00"},
        {inc("1", "mail", Ok::unknown, start), &s, "Почта: нет ответа с 09:00", "Mail: down since 09:00"},
        {inc("1", "mail", Ok::blocked, start, start.addSecs(3 * 3600)), &s, "Почта: блокировка из России, 3 часа",
         "Mail: blocked in Russia for 3 h"},
        {inc("1", "mail", Ok::slow, start, start.addSecs(30)), &s, "Почта: медленные ответы, меньше минуты",
         "Mail: slow for under a minute"},
        {inc("1", "vpn-pay", Ok::down, start, start.addSecs(25 * 60)), &s, "Оплата OrvikVPN: нет ответа, 25 минут",
         "OrvikVPN payment: down for 25 min"},
        {inc("1", "mystery", Ok::down, start, start.addSecs(60)), nullptr, "mystery: нет ответа, 1 минуту",
         "mystery: down for 1 min"},
    };
    for (const auto& c : cases)
        expectBoth("line", [&] { return incidentLine(c.incident, c.snapshot); }, c.ru, c.en);
}

TEST_F(StatusTexts, GroupLines) {
    const StatusSnapshot s = snap({svc("mail", Ok::ok, Ok::ok, "Почта", "Mail")});
    const QDateTime start = utc(12, 21, 6, 0);
    // The incident inside lasts 60 seconds whatever total is passed, so a line shows which of the
    // two lengths it used.
    const auto group = [&](SvcState kind, int count, minutes total) {
        return IncidentGroup{inc("1", "mail", kind, start, start.addSecs(60)), count, total};
    };
    struct Case {
        IncidentGroup g;
        const char* ru;
        const char* en;
    };
    // Russian uses one form after 2 and 22 and another after 5 and 21. With a count of 1 the line
    // is that of the single incident, so it says one minute, from the incident, and not the 99 of
    // the total.
    const Case cases[] = {
        {group(Ok::slow, 2, 12min), "Почта: медленные ответы 2 раза, всего 12 минут", "Mail: slow 2 times, 12 min in total"},
        {group(Ok::slow, 5, 12min), "Почта: медленные ответы 5 раз, всего 12 минут", "Mail: slow 5 times, 12 min in total"},
        {group(Ok::blocked, 21, 3h), "Почта: блокировка из России 21 раз, всего 3 часа",
         "Mail: blocked in Russia 21 times, 3 h in total"},
        {group(Ok::down, 22, 1min), "Почта: нет ответа 22 раза, всего 1 минуту", "Mail: down 22 times, 1 min in total"},
        {group(Ok::down, 1, 99min), "Почта: нет ответа, 1 минуту", "Mail: down for 1 min"},
    };
    for (const auto& c : cases)
        expectBoth("group", [&] { return incidentGroupLine(c.g, &s); }, c.ru, c.en);
}

// Ended incidents with the same service, kind and local start day are joined, even when others lie
// between them. Open ones stay on their own: c and g agree in all three and are still two groups.
TEST_F(StatusTexts, GroupingKeysOnServiceKindAndLocalDay) {
    // 20:50Z is 23:50 local, 21:10Z is 00:10 local the next day.
    const QList<Incident> list = {
        inc("a", "mail", Ok::down, utc(12, 20, 20, 50), utc(12, 20, 21, 0)),
        inc("b", "mail", Ok::down, utc(12, 20, 21, 10), utc(12, 20, 21, 15)),
        inc("c", "mail", Ok::down, utc(12, 21, 8, 0)),
        inc("d", "mail", Ok::down, utc(12, 20, 19, 0), utc(12, 20, 19, 20)),
        inc("e", "mail", Ok::slow, utc(12, 20, 18, 0), utc(12, 20, 18, 5)),
        inc("f", "site", Ok::down, utc(12, 20, 17, 0), utc(12, 20, 17, 5)),
        inc("g", "mail", Ok::down, utc(12, 21, 9, 0)),
        inc("h", "mail", Ok::slow, utc(12, 20, 16, 0), utc(12, 20, 16, 7)),
    };
    const auto groups = groupIncidents(list);
    // Stops here on a wrong size, since the loop below indexes six groups.
    ASSERT_EQ(groups.size(), 6);
    // Groups keep the place and the incident of their first member. For a, 10 minutes plus 20 from
    // d make 30; for e, 5 plus 7 from h make 12. Incident b starts at 00:10 local on the next day,
    // so it does not join a. Open incidents add no time.
    const std::tuple<const char*, int, minutes> expected[] = {
        {"a", 2, 30min}, {"b", 1, 5min}, {"c", 1, 0min}, {"e", 2, 12min}, {"f", 1, 5min}, {"g", 1, 0min},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(groups[i].incident.id, std::get<0>(expected[i])) << i;
        EXPECT_EQ(groups[i].count, std::get<1>(expected[i])) << i;
        EXPECT_EQ(groups[i].total, std::get<2>(expected[i])) << i;
    }
}

// Entries are matched by id. Within the recent list a later entry replaces an earlier one, but an
// active entry whose id is already there is dropped.
TEST_F(StatusTexts, MergeKeepsFirstPositionsAndSortsOpenThenLatest) {
    const QList<Incident> recent = {
        inc("r1", "mail", Ok::down, utc(12, 20, 10, 0), utc(12, 20, 10, 5)),
        inc("r3", "mail", Ok::down, utc(12, 20, 8, 0), utc(12, 20, 8, 1)),
        inc("r2", "mail", Ok::down, utc(12, 20, 12, 0), utc(12, 20, 12, 5)),
        inc("r4", "site", Ok::down, utc(12, 20, 8, 0), utc(12, 20, 8, 2)),
        inc("r1", "mail", Ok::down, utc(12, 20, 10, 0), utc(12, 20, 11, 0)),
    };
    const QList<Incident> active = {
        inc("a1", "mail", Ok::down, utc(12, 21, 9, 0)),
        inc("r2", "mail", Ok::down, utc(12, 21, 11, 30)),
        inc("a2", "site", Ok::slow, utc(12, 21, 11, 0)),
    };
    const auto merged = mergeIncidents(recent, active);
    QStringList ids;
    for (const auto& i : merged)
        ids << i.id;
    // Open incidents come first, then the others, each part with the latest start on top: a2 at
    // 11:00 before a1 at 09:00, then r2 at 12:00 before r1 at 10:00. r3 and r4 both start at 08:00
    // and keep their order from the list, so the sort has to be stable.
    EXPECT_EQ(ids, QStringList({"a2", "a1", "r2", "r1", "r3", "r4"}));
    EXPECT_EQ(merged[3].endedAt, utc(12, 20, 11, 0));  // the later r1 replaced the earlier
    EXPECT_FALSE(merged[2].isOpen());                   // r2 from the recent list, not the active one
}

TEST_F(StatusTexts, NetworkConclusion) {
    // Covers the mixes that matter: site works on both sides, id works at the server but is
    // blocked from Russia, and the last two fail at the server itself.
    const StatusSnapshot s = snap({svc("site", Ok::ok, Ok::ok, "Сайт Orvik", "Orvik website"),
                                   svc("id", Ok::ok, Ok::blocked, "Orvik ID", "Orvik ID"),
                                   svc("vpn-connect", Ok::down, Ok::ok, "Подключение к OrvikVPN", "OrvikVPN connection"),
                                   svc("tg-proxy", Ok::blocked, Ok::ok, "Прокси Telegram", "Telegram proxy")});
    // Without results there is nothing to conclude, so no text is given.
    EXPECT_FALSE(networkConclusion({}, &s).has_value());
    struct Case {
        const char* name;
        QList<NetResult> results;
        const StatusSnapshot* snapshot;
        const char* ru;
        const char* en;
    };
    // If all of several services fail, the advice is to check the connection, whatever the server
    // states are. Otherwise a failed service counts as our side when its server state is down or
    // blocked, and as the user's network when the server is fine; id falls there although it is
    // blocked from Russia. Without a snapshot no failure on our side is known, so the user's
    // network is named. In the case with both sides the successful x keeps it from being a total
    // failure, and names are collected per side in the order of the results.
    const Case cases[] = {
        {"all ok", {{"site", true}, {"id", true}}, &s, "Всё доступно из вашей сети.",
         "Everything is reachable from your network."},
        {"all of two failed", {{"site", false}, {"vpn-connect", false}}, &s,
         "Ни один сервис не открывается. Проверьте подключение к интернету.",
         "No service opens. Check your internet connection."},
        {"single failed of single", {{"site", false}}, &s,
         "Сайт Orvik работает, но ваша сеть его не пропускает. Попробуйте мобильный интернет или другую сеть Wi-Fi.",
         "Orvik website is working, but your network blocks it. Try mobile data or another Wi-Fi network."},
        {"only our side", {{"vpn-connect", false}, {"tg-proxy", false}, {"site", true}}, &s,
         "Сбой на нашей стороне, мы уже знаем о нём.", "The problem is on our side, and we already know about it."},
        {"both sides",
         {{"site", false}, {"vpn-connect", false}, {"id", false}, {"tg-proxy", false}, {"x", true}}, &s,
         "Сайт Orvik, Orvik ID работают, но ваша сеть их не пропускает. Попробуйте мобильный интернет или другую "
         "сеть Wi-Fi. Подключение к OrvikVPN, Прокси Telegram: сбой на нашей стороне, мы уже знаем.",
         "Orvik website, Orvik ID are working, but your network blocks them. Try mobile data or another Wi-Fi "
         "network. OrvikVPN connection, Telegram proxy: a problem on our side, we already know."},
        {"no snapshot: all on the user's side", {{"vpn-connect", false}, {"site", true}}, nullptr,
         "Подключение к OrvikVPN работает, но ваша сеть его не пропускает. Попробуйте мобильный интернет или другую "
         "сеть Wi-Fi.",
         "OrvikVPN connection is working, but your network blocks it. Try mobile data or another Wi-Fi network."},
    };
    // The placeholder makes a missing conclusion fail as a text mismatch instead of reading an
    // empty optional.
    for (const auto& c : cases)
        expectBoth(c.name, [&] { return networkConclusion(c.results, c.snapshot).value_or("<none>"); }, c.ru, c.en);
}

} // namespace
