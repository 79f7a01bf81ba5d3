/*
 * Turns sample JSON answers of the admin API into typed models and checks which values are read
 * and which answers are refused with HubError. The server cases start from one valid answer and
 * change it through an edit function, so a failure points at the edited key. An unknown unit state
 * does not fail but reads as inactive, whereas missing required keys and mistyped values do fail.
 */
#include "core/admin/admin_models.h"
#include "core/system/errors.h"

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// Parses the sample anew on each call, so an edit cannot leak into another case. The sample leaves
// out ipChangedAt, balanceRub and the unit's since, which makes it the test for absent optional
// keys as well.
Json server(const std::function<void(Json&)>& edit) {
    Json j = Json::parse(R"({"ip":"203.0.113.7","uptimeSec":3600,"cpuPct":7.5,"memPct":41,"diskPct":63.25,
      "ipChangePriceRub":150,"units":[{"unit":"xray","name":{"ru":"Прокси","en":"Proxy"},"state":"running"}]})");
    edit(j);
    return j;
}

TEST(ServerInfoModel, ReadsTheFigures) {
    const ServerInfo s = ServerInfo::fromJson(server([](Json& j) {
        // An integer 7 replaces 7.5: a percentage may arrive as a whole JSON number and must still
        // read as the double 7.0.
        j["cpuPct"] = 7;
        j["ipChangedAt"] = "2026-12-20T08:30:00.250Z";
        // This unit carries since as an explicit null, while the first unit has no such key. Both
        // forms must be accepted.
        j["units"].push_back({{"unit", "bot"}, {"name", {{"ru", "Бот"}, {"en", "Bot"}}}, {"state", "slow"},
                              {"since", nullptr}});
    }));
    EXPECT_EQ(s.ip, "203.0.113.7");
    EXPECT_EQ(s.uptime.count(), 3600);
    EXPECT_DOUBLE_EQ(s.cpuPct, 7.0);
    EXPECT_DOUBLE_EQ(s.memPct, 41.0);
    EXPECT_EQ(s.ipChangePriceRub, 150);
    ASSERT_TRUE(s.ipChangedAt);
    // The fraction .250 must survive as 250 ms, and the trailing Z must give a UTC time, not a
    // local one.
    EXPECT_EQ(*s.ipChangedAt, QDateTime(QDate(2026, 12, 20), QTime(8, 30, 0, 250), Qt::UTC));
    EXPECT_FALSE(s.balanceRub);
    ASSERT_EQ(s.units.size(), 2);
    EXPECT_EQ(s.units[0].unit, "xray");
    EXPECT_EQ(s.units[0].name.en, "Proxy");
    EXPECT_EQ(s.units[0].state, UnitRun::running);
    EXPECT_EQ(s.units[1].state, UnitRun::slow);
}

TEST(ServerInfoModel, BalanceIsNoneOrANumber) {
    EXPECT_FALSE(ServerInfo::fromJson(server([](Json& j) { j["balanceRub"] = nullptr; })).balanceRub);
    EXPECT_DOUBLE_EQ(*ServerInfo::fromJson(server([](Json& j) { j["balanceRub"] = 12.5; })).balanceRub, 12.5);
}

TEST(ServerInfoModel, AnswersThatBreakTheRulesFail) {
    // Each entry breaks one rule of the valid sample. 3600.0 is refused although its value is
    // whole, because JSON stores it as a floating-point number. The two large integers are 2^64-1
    // and 2^63, the latter just one above the largest int64.
    const std::pair<const char*, std::function<void(Json&)>> cases[] = {
        {"fractional uptime", [](Json& j) { j["uptimeSec"] = 3600.0; }},
        {"no ip", [](Json& j) { j.erase("ip"); }},
        {"cpu as text", [](Json& j) { j["cpuPct"] = "7"; }},
        {"balance as text", [](Json& j) { j["balanceRub"] = "12"; }},
        {"fractional price", [](Json& j) { j["ipChangePriceRub"] = 150.5; }},
        // Beyond int64: once read as -1 and as a negative price.
        {"uptime beyond int64", [](Json& j) { j["uptimeSec"] = std::uint64_t(18446744073709551615u); }},
        {"price beyond int64", [](Json& j) { j["ipChangePriceRub"] = std::uint64_t(9223372036854775808u); }},
        {"bad ipChangedAt", [](Json& j) { j["ipChangedAt"] = "yesterday"; }},
        {"units not array", [](Json& j) { j["units"] = Json::object(); }},
        {"unit not object", [](Json& j) { j["units"].push_back(3); }},
        {"since not a date", [](Json& j) { j["units"][0]["since"] = "soon"; }},
        {"since a number", [](Json& j) { j["units"][0]["since"] = 5; }},
        {"unit name empty", [](Json& j) { j["units"][0]["name"]["en"] = ""; }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ServerInfo::fromJson(server(edit)), HubError);
    }
    // The answer itself must be an object; the table above only changes keys inside one.
    EXPECT_THROW(ServerInfo::fromJson(Json::array()), HubError);
}

TEST(UnitRunParse, OnlyTheExactWireWords) {
    // Matching is case-sensitive, so "RUNNING" falls back to inactive just like an unknown word, a
    // number or a JSON null.
    const std::pair<Json, UnitRun::Value> cases[] = {
        {"running", UnitRun::running}, {"failed", UnitRun::failed}, {"inactive", UnitRun::inactive},
        {"slow", UnitRun::slow},       {"RUNNING", UnitRun::inactive}, {"stopped", UnitRun::inactive},
        {1, UnitRun::inactive},        {nullptr, UnitRun::inactive},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(UnitRun::parse(&value), expected) << value.dump();
    // A null pointer is a different input from the JSON null in the table: here there is no value
    // to look at.
    EXPECT_EQ(UnitRun::parse(nullptr), UnitRun::inactive);
}

TEST(LogLineModel, KeepsOrderAndRequiresEveryKey) {
    const Json ok = Json::parse(R"({"lines":[
        {"at":"2026-12-21T09:00:00Z","source":"xray","level":"warn","text":"b"},
        {"at":"2026-12-21T08:00:00Z","source":"bot","level":"error","text":"a"}]})");
    // The 09:00 line stands before the 08:00 one and must stay there: the list keeps the order of
    // the answer and is not sorted by time.
    const auto lines = LogLine::listFromJson(ok);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text, "b");
    EXPECT_EQ(lines[0].level, "warn");
    EXPECT_EQ(lines[1].at, QDateTime(QDate(2026, 12, 21), QTime(8, 0), Qt::UTC));

    for (const char* key : {"at", "source", "level", "text"}) {
        Json bad = ok;
        // The key goes missing from the second line, so the check has to reach past the first
        // element, and one bad line fails the whole list.
        bad["lines"][1].erase(key);
        EXPECT_THROW(LogLine::listFromJson(bad), HubError) << key;
    }
    EXPECT_THROW(LogLine::listFromJson(Json::parse(R"({"lines":{}})")), HubError);
    EXPECT_THROW(LogLine::listFromJson(Json::parse(R"({})")), HubError);
}

TEST(ActionAndAuthModels, ReadTheirKeys) {
    const auto r = ActionResult::fromJson(Json::parse(R"({"ok":false,"message":{"ru":"Нет","en":"No"}})"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.ru, "Нет");
    // The number 1 is not accepted as true; ok has to be a JSON boolean.
    EXPECT_THROW(ActionResult::fromJson(Json::parse(R"({"ok":1,"message":{"ru":"a","en":"b"}})")), HubError);
    EXPECT_THROW(ActionResult::fromJson(Json::parse(R"({"ok":true})")), HubError);

    EXPECT_EQ(OwnerAuth::fromJson(Json::parse(R"({"token":"t","expiresAt":"2026-12-21T09:00:00Z","name":"Ann"})")).name,
              "Ann");
    // The name may be absent and then reads as empty, unlike token and expiresAt.
    EXPECT_EQ(OwnerAuth::fromJson(Json::parse(R"({"token":"t","expiresAt":"2026-12-21T09:00:00Z"})")).name, "");
    EXPECT_THROW(OwnerAuth::fromJson(Json::parse(R"({"token":"t","expiresAt":"never"})")), HubError);
    EXPECT_THROW(OwnerAuth::fromJson(Json::parse(R"({"expiresAt":"2026-12-21T09:00:00Z"})")), HubError);
}

} // namespace
