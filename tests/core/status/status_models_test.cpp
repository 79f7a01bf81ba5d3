/*
 * Pins down how JSON from the status service becomes snapshots, incidents, probes and history
 * days, and which input is refused with an exception. The snapshot tests are table-driven: each
 * case alters one valid service or the snapshot around it, then either inspects the parsed value
 * or expects a HubError. The split they show is that an unfamiliar state degrades to unknown,
 * while malformed ids, names, times and numbers fail the parse. The remaining tests cover state
 * names, the host rule for probes and the probe fields.
 */
#include "tests/core/status/print_qt.h"
#include "core/status/status_models.h"
#include "core/system/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvik;

namespace {

// The valid starting point: because it parses as it stands, a failing case can be put down to its
// own change.
Json service() {
    return Json::parse(R"({"id":"vpn-connect","name":{"ru":"ВПН","en":"VPN"},"server":"ok",
                           "russia":"ok","latencyMs":42,"checkedAt":"2026-12-21T09:00:00Z"})");
}

// Wraps the service in a valid snapshot without incidents. The service is copied in, so later
// changes to svc have no effect on the result.
Json snapshot(const Json& svc) {
    Json s = Json::parse(R"({"checkedAt":"2026-12-21T09:00:00Z","overall":"ok","active":[]})");
    s["services"] = Json::array({svc});
    return s;
}

// A change either edits svc and leaves snap null, or builds snap itself from svc when it needs to
// alter the outer object.
struct SnapshotCase {
    const char* name;
    std::function<void(Json& snap, Json& svc)> change;
    // Checked on success; a case without a check expects the parse to fail.
    std::function<void(const StatusSnapshot&)> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.name; }

class SnapshotParsing : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(SnapshotParsing, GivesTheValueOrFails) {
    const auto& c = GetParam();
    Json svc = service();
    Json snap;
    c.change(snap, svc);
    // Still null means the case touched the service only, so it is wrapped now, after the change
    // and not before.
    if (snap.is_null())
        snap = snapshot(svc);
    // An empty std::function converts to false, which is how the nullptr entries in the table ask
    // for a failure.
    if (c.check) {
        c.check(StatusSnapshot::fromJson(snap));
    } else {
        EXPECT_THROW(StatusSnapshot::fromJson(snap), HubError);
    }
}

const SnapshotCase snapshotCases[] = {
    {"RussiaAbsent", [](Json&, Json& s) { s.erase("russia"); },
     [](const StatusSnapshot& v) { EXPECT_FALSE(v.services[0].russia.has_value()); }},
    {"RussiaNull", [](Json&, Json& s) { s["russia"] = nullptr; },
     [](const StatusSnapshot& v) { EXPECT_FALSE(v.services[0].russia.has_value()); }},
    {"RussiaOtherText", [](Json&, Json& s) { s["russia"] = "maybe"; },
     [](const StatusSnapshot& v) { EXPECT_EQ(v.services[0].russia, SvcState::unknown); }},
    {"RussiaNumber", [](Json&, Json& s) { s["russia"] = 3; },
     [](const StatusSnapshot& v) { EXPECT_EQ(v.services[0].russia, SvcState::unknown); }},
    {"RussiaBlocked", [](Json&, Json& s) { s["russia"] = "blocked"; },
     [](const StatusSnapshot& v) { EXPECT_EQ(v.services[0].russia, SvcState::blocked); }},
    {"ServerMissing", [](Json&, Json& s) { s.erase("server"); },
     [](const StatusSnapshot& v) { EXPECT_EQ(v.services[0].server, SvcState::unknown); }},
    {"LatencyNull", [](Json&, Json& s) { s["latencyMs"] = nullptr; },
     [](const StatusSnapshot& v) { EXPECT_FALSE(v.services[0].latencyMs.has_value()); }},
    {"LatencyInteger", [](Json&, Json&) {},
     [](const StatusSnapshot& v) {
         // The unchanged service, so this also proves that the starting point itself parses.
         EXPECT_EQ(v.services[0].latencyMs, 42);
         EXPECT_EQ(v.services[0].name.en, "VPN");
         EXPECT_EQ(v.checkedAt, QDateTime(QDate(2026, 12, 21), QTime(9, 0), Qt::UTC));
     }},
    {"LatencyFraction", [](Json&, Json& s) { s["latencyMs"] = Json::parse("42.5"); }, nullptr},
    {"LatencyWrittenAsFloat", [](Json&, Json& s) { s["latencyMs"] = Json::parse("42.0"); }, nullptr},
    {"LatencyText", [](Json&, Json& s) { s["latencyMs"] = "42"; }, nullptr},
    {"ServiceCheckedAtMissing", [](Json&, Json& s) { s.erase("checkedAt"); }, nullptr},
    {"ServiceCheckedAtNotADate", [](Json&, Json& s) { s["checkedAt"] = "yesterday"; }, nullptr},
    {"ServiceCheckedAtDateAlone", [](Json&, Json& s) { s["checkedAt"] = "2026-12-21"; },
     [](const StatusSnapshot& v) { EXPECT_EQ(v.services.size(), 1); }},
    {"NameWithoutEnglish", [](Json&, Json& s) { s["name"].erase("en"); }, nullptr},
    {"IdNotText", [](Json&, Json& s) { s["id"] = 7; }, nullptr},
    {"OverallUpperCase", [](Json& snap, Json& s) { snap = snapshot(s); snap["overall"] = "DOWN"; },
     [](const StatusSnapshot& v) { EXPECT_EQ(v.overall, SvcState::unknown); }},
    {"OverallSlow", [](Json& snap, Json& s) { snap = snapshot(s); snap["overall"] = "slow"; },
     [](const StatusSnapshot& v) { EXPECT_EQ(v.overall, SvcState::slow); }},
    {"CheckedAtMissing", [](Json& snap, Json& s) { snap = snapshot(s); snap.erase("checkedAt"); }, nullptr},
    {"ServicesNotAnArray", [](Json& snap, Json& s) { snap = snapshot(s); snap["services"] = Json::object(); },
     nullptr},
    {"ActiveMissing", [](Json& snap, Json& s) { snap = snapshot(s); snap.erase("active"); }, nullptr},
    {"ActiveIncidents",
     [](Json& snap, Json& s) {
         snap = snapshot(s);
         // Three ways to write a time: with an offset, without one, and as a date alone. The
         // second also has an unfamiliar kind and a null end.
         snap["active"] = Json::parse(R"([
           {"id":"i1","serviceId":"site","kind":"down","startedAt":"2026-12-21T08:00:00+03:00"},
           {"id":"i2","serviceId":"id","kind":"weird","startedAt":"2026-12-21T08:00:00","endedAt":null},
           {"id":"i3","serviceId":"id","kind":"slow","startedAt":"2026-12-20","endedAt":"2026-12-20T10:00:00Z"}])");
     },
     [](const StatusSnapshot& v) {
         ASSERT_EQ(v.active.size(), 3);
         EXPECT_EQ(v.active[0].kind, SvcState::down);
         // 08:00 at +03:00 is 05:00 UTC.
         EXPECT_EQ(v.active[0].startedAt, QDateTime(QDate(2026, 12, 21), QTime(5, 0), Qt::UTC));
         // Both a missing end and, in the next incident, a null end leave the incident open.
         EXPECT_TRUE(v.active[0].isOpen());
         EXPECT_EQ(v.active[1].kind, SvcState::unknown);
         EXPECT_TRUE(v.active[1].isOpen());
         // Without an offset the text is read as local time, not UTC.
         EXPECT_EQ(v.active[1].startedAt.timeSpec(), Qt::LocalTime);
         // A date alone means local midnight at the start of that day.
         EXPECT_EQ(v.active[2].startedAt, QDateTime(QDate(2026, 12, 20), QTime(0, 0), Qt::LocalTime));
         EXPECT_FALSE(v.active[2].isOpen());
     }},
    {"IncidentWithoutStart",
     [](Json& snap, Json& s) {
         snap = snapshot(s);
         snap["active"] = Json::parse(R"([{"id":"i1","serviceId":"site","kind":"down"}])");
     },
     nullptr},
    {"IncidentEndNotADate",
     [](Json& snap, Json& s) {
         snap = snapshot(s);
         // The date-only start is accepted, as the case with three incidents shows, so the failure
         // comes from the end: a present but unreadable end is not treated as open.
         snap["active"] = Json::parse(
             R"([{"id":"i1","serviceId":"site","kind":"down","startedAt":"2026-12-21","endedAt":"soon"}])");
     },
     nullptr},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Status, SnapshotParsing, ::testing::ValuesIn(snapshotCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Matching is exact, with no trimming or case folding, and values that are not text give unknown
// instead of throwing.
TEST(SvcStateParse, OnlyTheFiveExactNames) {
    EXPECT_EQ(parseSvcState(Json("ok")), SvcState::ok);
    EXPECT_EQ(parseSvcState(Json("slow")), SvcState::slow);
    EXPECT_EQ(parseSvcState(Json("down")), SvcState::down);
    EXPECT_EQ(parseSvcState(Json("blocked")), SvcState::blocked);
    for (const Json& v : {Json("Ok"), Json("ok "), Json(nullptr), Json(1), Json::array()})
        EXPECT_EQ(parseSvcState(v), SvcState::unknown) << v.dump();
}

struct HostCase {
    const char* host;
    bool allowed;
};

// The host must be the domain itself or end in a dot followed by the domain, so
// "evilorvik.example" fails although its last letters match. Upper case, underscores, empty
// labels, non-ASCII letters, a port, a user part and a trailing dot are refused too, not
// normalised.
TEST(ProbeHostCheck, AnchoredLowerCaseLabelsUnderTheVendorDomain) {
    const HostCase cases[] = {
        {"orvik.example", true},
        {"vpn.orvik.example", true},
        {"a-1.b2.orvik.example", true},
        {"ORVIK.EXAMPLE", false},
        {"Vpn.orvik.example", false},
        {"evilorvik.example", false},
        {"orvik.example.evil.test", false},
        {".orvik.example", false},
        {"a..orvik.example", false},
        {"a_b.orvik.example", false},
        {"vpn\n.orvik.example", false}, // "$" before a final newline must not end the labels
        {"vpn.orvik.example.", false},
        {"vpn.orvik.example:443", false},
        {"user@vpn.orvik.example", false},
        {"впн.orvik.example", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probeHostAllowed(QString::fromUtf8(c.host), "orvik.example"), c.allowed) << c.host;
}

TEST(ProbeParse, KindPathAndPort) {
    // Supplies the allowed domain, so the texts below differ in the probe alone.
    const auto probe = [](const char* text) { return Probe::fromJson(Json::parse(text), "orvik.example"); };
    const Probe https = probe(R"({"serviceId":"site","kind":"https","host":"orvik.example","port":443,"path":"/h"})");
    EXPECT_TRUE(https.https);
    EXPECT_EQ(https.path, "/h");
    // The kind is compared case-sensitively, and an unmatched one does not fail: the probe is
    // simply not https.
    const Probe upper = probe(R"({"serviceId":"site","kind":"HTTPS","host":"orvik.example","port":443})");
    EXPECT_FALSE(upper.https);
    EXPECT_FALSE(upper.path.has_value());
    const Probe nullPath = probe(R"({"serviceId":"vpn","kind":"tcp","host":"vpn.orvik.example","port":1194,"path":null})");
    EXPECT_FALSE(nullPath.https);
    EXPECT_EQ(nullPath.port, 1194);
    EXPECT_FALSE(nullPath.path.has_value());

    // 65979 is 65536 + 443, so a port cut down to 16 bits would pass as 443; the range must be
    // checked before narrowing.
    for (const char* bad : {R"({"serviceId":"s","host":"orvik.example","port":44.5})",
                            R"({"serviceId":"s","host":"orvik.example","port":"443"})",
                            R"({"serviceId":"s","host":"orvik.example","port":65979})",
                            R"({"serviceId":"s","host":"orvik.example"})",
                            R"({"serviceId":"s","host":"ORVIK.example","port":443})",
                            R"({"host":"orvik.example","port":443})"})
        EXPECT_THROW(probe(bad), HubError) << bad;
    // Written as try and catch because the message is compared as well. FAIL() covers the case
    // where nothing is thrown.
    try {
        probe(R"({"serviceId":"s","host":"xorvik.example","port":443})");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Чужой адрес проверки: xorvik.example");
    }
}

// The date stays the text that was sent, so no time zone can move it to another day. It is
// required, and a day without it is refused.
TEST(HistoryDayParse, DateKeptAsText) {
    const auto d = HistoryDay::fromJson(Json::parse(R"({"date":"2026-12-01","worst":"blocked"})"));
    EXPECT_EQ(d.date, "2026-12-01");
    EXPECT_EQ(d.worst, SvcState::blocked);
    EXPECT_THROW(HistoryDay::fromJson(Json::parse(R"({"worst":"ok"})")), HubError);
}

} // namespace
