/*
 * Drives the status controller through HTTPS requests to a local test server, while network
 * presence, clock, probes, version and platform are replaced by functions and values the tests
 * control. The routes and callbacks read the fixture's fields when they are called, so a test
 * steers the next request or check by assigning a field between two calls. Some tests follow
 * refresh(), which loads the status, the history and the incidents; others follow checkNetwork(),
 * which fetches a probe list, runs it, folds the outcomes per service and may post a report.
 * Several record the changed signal, because the order of the intermediate states matters as well
 * as the end state.
 */
#include "tests/core/status/print_qt.h"
#include "core/status/http_status_api.h"
#include "core/status/status_controller.h"
#include "core/status/status_platform.h"
#include "core/system/endpoints.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Finished by the time it returns: QCoro tasks start running at the call, and nothing here
// suspends.
QCoro::Task<bool> answer(bool value) { co_return value; }

// Both arguments are taken by value so that they live in the coroutine frame across the wait.
QCoro::Task<bool> answerAfter(bool value, std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
    co_return value;
}

// The exception is stored in the task and comes out where the task is awaited, so a runner
// returning it hands back a failure instead of throwing at the call.
QCoro::Task<bool> failAfter(std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
    throw std::runtime_error("probe broke");
}

// A valid status answer with one service. The id is pasted into the JSON unescaped, so it must not
// contain quotes or backslashes.
QByteArray statusBody(const char* serviceId = "site") {
    return QByteArray(R"({"checkedAt":"2026-12-21T09:00:00Z","overall":"ok","active":[],"services":[{"id":")") +
           serviceId + R"(","name":{"ru":"С","en":"S"},"server":"ok","checkedAt":"2026-12-21T09:00:00Z"}]})";
}

// An answer that does not come: the load that meets it has to give up by itself, or the refresh
// awaiting it would not end.
test::TestResponse hanging() {
    test::TestResponse r;
    r.hang = true;
    return r;
}

// Fixture members are destroyed in reverse order of declaration. The controller therefore goes
// before the api it holds as a raw pointer, the api before the server, and the data directory
// last, so keep that order when adding fields.
class StatusControllerTest : public ::testing::Test {
protected:
    // The endpoints are process-wide, so they are copied before anything else and TearDown can put
    // them back for the next test. The certificate trust is set up before the api is built and
    // before a test body can send a request.
    void SetUp() override {
        saved = Endpoints::current();
        test::TestTls::trustInHub();
        api = std::make_unique<HttpStatusApi>(QUrl(server.baseUrl() + "api/v1/"), "localhost", 500ms);
        controller = std::make_unique<StatusController>();
        wire(*controller);
        // The handler returns a copy of the field as it is when the request arrives, so assigning
        // statusAnswer changes the next answer without a new route. The routes below work the same
        // way.
        server.route("/api/v1/status", [this](const test::TestRequest&) { return statusAnswer; });
        server.route("/api/v1/history", [this](const test::TestRequest&) { return historyAnswer; });
        server.route("/api/v1/incidents", [this](const test::TestRequest&) { return incidentsAnswer; });
        server.route("/api/v1/probes", [this](const test::TestRequest&) { return probesAnswer; });
        server.route("/api/v1/reports", [this](const test::TestRequest&) { return test::TestResponse::text("", reportStatus); });
    }
    void TearDown() override { Endpoints::setCurrent(saved); }

    // Kept apart from SetUp so that a test can equip a controller of its own. The callbacks
    // capture the fixture, so the controller passed in must not be used after it.
    void wire(StatusController& c) {
        c.api = api.get();
        // Time stands still unless a test moves now, which lets updatedAt() be compared for
        // equality.
        c.clock = [this] { return now; };
        c.hasNetwork = [this] { return answer(networkUp); };
        // Probes on odd ports fail; the fake takes its arguments by value.
        c.probeRunner = [this](Probe p) {
            // Counted when a probe starts. The delay is read at the same moment, so changing
            // probeDelay does not touch probes already running.
            ++probeRuns;
            return answerAfter(p.port % 2 == 0, probeDelay);
        };
        c.hubVersion = [] { return QStringLiteral("2.3.4"); };
        c.platform = "linux";
    }

    // Ports run 100, 102, 104 for s0, s1, s2 and so on. They are even, so with the fixture's
    // runner the probes succeed until a test puts in an odd port.
    static QByteArray probeList(int services, const char* host = "localhost") {
        QByteArray items;
        for (int i = 0; i < services; ++i)
            items += (i ? "," : "") + QByteArray(R"({"serviceId":"s)") + QByteArray::number(i) +
                     R"(","kind":"tcp","host":")" + host + R"(","port":)" + QByteArray::number(100 + 2 * i) + "}";
        return "{\"probes\":[" + items + "]}";
    }

    // The server's log also holds the status and probe requests, hence the filter by path.
    QList<QByteArray> reportBodies() const {
        QList<QByteArray> out;
        for (const auto& r : server.requests())
            if (r.path == "/api/v1/reports")
                out << r.body;
        return out;
    }

    test::TempDataDir data;
    Endpoints saved;
    test::TestHttpsServer server;
    std::unique_ptr<HttpStatusApi> api;
    std::unique_ptr<StatusController> controller;
    QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::LocalTime);
    bool networkUp = true;
    int probeRuns = 0;
    std::chrono::milliseconds probeDelay{0};
    // The controller takes 204 as a delivered report; a test sets 200 here to get a failed one.
    int reportStatus = 204;
    test::TestResponse statusAnswer = test::TestResponse::json(statusBody());
    // One day here and one ended incident below: later a size of 1 means the held list stayed, and
    // a size of 0 means an empty answer replaced it.
    test::TestResponse historyAnswer = test::TestResponse::json(R"({"days":[{"date":"2026-12-20","worst":"ok"}]})");
    test::TestResponse incidentsAnswer = test::TestResponse::json(
        R"({"items":[{"id":"old","serviceId":"site","kind":"down","startedAt":"2026-12-20T10:00:00Z","endedAt":"2026-12-20T10:05:00Z"}]})");
    test::TestResponse probesAnswer = test::TestResponse::json(probeList(3));
};

// The server fails with 500 in both rounds and only the network answer differs, so that answer
// alone decides between offline and unavailable. The indicator goes on and off again even though
// nothing was loaded.
TEST_F(StatusControllerTest, FirstOpenTellsOfflineFromUnavailable) {
    for (const bool up : {false, true}) {
        StatusController c;
        wire(c);
        networkUp = up;
        statusAnswer = test::TestResponse::json("{}", 500);
        QList<bool> busy;
        QObject::connect(&c, &StatusController::changed, [&] { busy << c.busy(); });
        test::await(c.refresh());
        EXPECT_EQ(busy, QList<bool>({true, false}));
        EXPECT_FALSE(c.snapshot().has_value());
        EXPECT_FALSE(c.updatedAt().has_value());
        EXPECT_EQ(c.problem(), up ? LoadProblem::unavailable : LoadProblem::offline);
    }
}

// A refresh emits changed at its start and at its end, so each recorded pair is the indicator at
// those two moments. The argument true asks for a silent refresh, which is granted once a snapshot
// is held.
TEST_F(StatusControllerTest, SilentRefreshShowsNoIndicatorOnlyWithDataOnScreen) {
    QList<bool> busy;
    QObject::connect(controller.get(), &StatusController::changed, [&] { busy << controller->busy(); });
    test::await(controller->refresh(true));  // nothing on screen yet: shows the indicator
    EXPECT_EQ(busy, QList<bool>({true, false}));
    busy.clear();
    test::await(controller->refresh(true));
    EXPECT_EQ(busy, QList<bool>({false, false}));
    busy.clear();
    test::await(controller->refresh());
    EXPECT_EQ(busy, QList<bool>({true, false}));
}

TEST_F(StatusControllerTest, AFailedListKeepsWhatWasHeldAndTheRefreshSucceeds) {
    test::await(controller->refresh());
    ASSERT_EQ(controller->history().size(), 1);
    ASSERT_EQ(controller->incidents().size(), 1);
    EXPECT_EQ(controller->updatedAt(), now);

    // Moving the clock makes the second update time differ from the first, so the comparison below
    // cannot pass on a stale value.
    now = now.addSecs(60);
    statusAnswer = test::TestResponse::json(statusBody("id"));
    // History stalls while the status and the incidents answer. The held day stays, the empty
    // incident list is taken over, and the refresh still counts as a success.
    historyAnswer = hanging();
    incidentsAnswer = test::TestResponse::json(R"({"items":[]})");
    test::await(controller->refresh());
    EXPECT_EQ(controller->snapshot()->services[0].id, "id");
    EXPECT_EQ(controller->history().size(), 1);
    EXPECT_TRUE(controller->incidents().isEmpty());
    EXPECT_EQ(controller->updatedAt(), now);
    EXPECT_FALSE(controller->problem().has_value());

    // The other way round: an empty history is a valid answer and replaces the held day, while the
    // malformed incidents leave the held list, empty since the last step.
    historyAnswer = test::TestResponse::json(R"({"days":[]})");
    incidentsAnswer = test::TestResponse::json(R"({"items":[{"id":1}]})");  // wrong shape
    test::await(controller->refresh());
    EXPECT_TRUE(controller->history().isEmpty());
    EXPECT_TRUE(controller->incidents().isEmpty());
}

// The status answer decides the whole refresh. When it fails, the old snapshot, lists and update
// time stay, and only the problem is set.
TEST_F(StatusControllerTest, AFailedStatusLeavesEverythingAsItWas) {
    test::await(controller->refresh());
    const QDateTime first = now;
    now = now.addSecs(60);
    // The first answer fails by its HTTP code, the second is well-formed JSON that cannot be read
    // as a snapshot. Both end as unavailable.
    for (const auto& bad : {test::TestResponse::json("{}", 503),
                            test::TestResponse::json(R"({"checkedAt":"2026-12-21","services":[],"active":[7]})")}) {
        statusAnswer = bad;
        // Would empty the held history if it were applied, so the size of 1 below shows that it
        // was not.
        historyAnswer = test::TestResponse::json(R"({"days":[]})");
        test::await(controller->refresh());
        ASSERT_TRUE(controller->snapshot().has_value());
        EXPECT_EQ(controller->history().size(), 1);
        EXPECT_EQ(controller->updatedAt(), first);
        EXPECT_EQ(controller->problem(), LoadProblem::unavailable);
    }
}

// One after the other the two lists would need at least 400 + 400 = 800 ms, above the limit of
// 750. Together they need about 400, which leaves some 350 ms for the status request and overhead.
TEST_F(StatusControllerTest, HistoryAndIncidentsLoadInParallel) {
    historyAnswer.delayMs = 400;
    incidentsAnswer.delayMs = 400;
    QElapsedTimer t;
    t.start();
    test::await(controller->refresh());
    EXPECT_EQ(controller->history().size(), 1);
    EXPECT_LT(t.elapsed(), 750);
}

TEST_F(StatusControllerTest, OverlappingCallsAreDropped) {
    statusAnswer.delayMs = 200;
    probesAnswer.delayMs = 200;
    // The task starts at the call, so refreshing() is true before the event loop has turned. The
    // handle is kept to await the same run later.
    auto first = controller->refresh();
    EXPECT_TRUE(controller->refreshing());
    test::await(controller->refresh());  // returns at once
    // Still true, so the second call neither waited for the first run nor cleared its flag.
    EXPECT_TRUE(controller->refreshing());
    test::await(std::move(first));
    EXPECT_EQ(server.requestCount("/api/v1/status"), 1);

    auto check = controller->checkNetwork();
    EXPECT_TRUE(controller->checking());
    test::await(controller->checkNetwork());
    EXPECT_TRUE(controller->checking());
    test::await(std::move(check));
    EXPECT_EQ(server.requestCount("/api/v1/probes"), 1);
    // Three is one pass over the default list; a second run would have made it six.
    EXPECT_EQ(probeRuns, 3);
}

TEST_F(StatusControllerTest, FoldsPerServiceKeepsTenAndReportsThemOnce) {
    // Twelve services; s1 has a failing probe first and a succeeding one later.
    QByteArray list = probeList(12);
    // The sequence "]}" occurs once, at the end of the list, so this appends a thirteenth probe.
    // The next step turns the first s1 port from 102 into the odd 103, which makes it fail.
    list.replace("]}", R"(,{"serviceId":"s1","kind":"tcp","host":"localhost","port":8}]})");
    list.replace(R"("serviceId":"s1","kind":"tcp","host":"localhost","port":102)",
                 R"("serviceId":"s1","kind":"tcp","host":"localhost","port":103)");
    probesAnswer = test::TestResponse::json(list);
    // There are no results yet, so nothing is sent here; the single report counted below comes
    // from the check.
    test::await(controller->setSendReport(true));
    test::await(controller->checkNetwork());

    ASSERT_EQ(controller->results().size(), 10);
    EXPECT_EQ(controller->results()[0], (NetResult{"s0", true}));
    // One failed probe marks the service as failed, even though its later probe on port 8
    // succeeds.
    EXPECT_EQ(controller->results()[1], (NetResult{"s1", false}));
    EXPECT_EQ(controller->results()[9], (NetResult{"s9", true}));
    EXPECT_FALSE(controller->netError());
    // Twelve probes plus the extra one: the cut to ten services comes after the probes have run,
    // not before.
    EXPECT_EQ(probeRuns, 13);
    EXPECT_EQ(controller->reportState(), ReportState::sent);

    const auto bodies = reportBodies();
    ASSERT_EQ(bodies.size(), 1);
    const Json body = Json::parse(bodies[0].toStdString());
    ASSERT_EQ(body["results"].size(), 10u);
    EXPECT_EQ(body["results"][1], Json::parse(R"({"serviceId":"s1","ok":false})"));
    EXPECT_EQ(body["results"][9]["serviceId"], "s9");
    EXPECT_EQ(body["platform"], "linux");
    EXPECT_EQ(body["hubVersion"], "2.3.4");
    // Compared on the raw bytes, because the order of the keys cannot be checked through the
    // parsed lookups above.
    EXPECT_TRUE(bodies[0].startsWith("{\"results\":["));
}

TEST_F(StatusControllerTest, AllProbesRunAtOnce) {
    probesAnswer = test::TestResponse::json(probeList(12));
    probeDelay = 300ms;
    QElapsedTimer t;
    t.start();
    test::await(controller->checkNetwork());
    EXPECT_EQ(controller->results().size(), 10);
    EXPECT_LT(t.elapsed(), 900);  // twelve in a row would take 3.6 s
}

// Follows the results and the number of reports through four checks: a good one, a rejected list,
// a server error and an empty list. The first three leave a report each, 1 + 1 + 1 = 3, and the
// empty one adds none.
TEST_F(StatusControllerTest, EmptyOrRejectedProbeListsSetTheError) {
    test::await(controller->checkNetwork());
    ASSERT_EQ(controller->results().size(), 3);
    const auto held = controller->results();
    // Switching on after a check sends the results already held.
    test::await(controller->setSendReport(true));
    ASSERT_EQ(reportBodies().size(), 1);

    // Rejected: no probe runs, the earlier results stay and are reported again.
    probeRuns = 0;
    probesAnswer = test::TestResponse::json(probeList(2, "localhost.evil"));
    test::await(controller->checkNetwork());
    EXPECT_TRUE(controller->netError());
    EXPECT_EQ(probeRuns, 0);
    EXPECT_EQ(controller->results(), held);
    EXPECT_EQ(reportBodies().size(), 2);

    probesAnswer = test::TestResponse::json("{}", 500);
    test::await(controller->checkNetwork());
    EXPECT_TRUE(controller->netError());
    EXPECT_EQ(controller->results(), held);

    // An empty list sets the error like a failed load does, but it also clears the results, where
    // a failed load keeps them.
    probesAnswer = test::TestResponse::json(R"({"probes":[]})");
    test::await(controller->checkNetwork());
    EXPECT_TRUE(controller->netError());
    EXPECT_TRUE(controller->results().isEmpty());
    EXPECT_EQ(reportBodies().size(), 3);  // nothing to report after an empty check
}

TEST_F(StatusControllerTest, AThrowingProbeCountsAsUnreachable) {
    // Port 100 belongs to s0. Its failure comes after a wait, when the other two have already
    // finished, and must neither end the check nor spoil their results.
    controller->probeRunner = [](Probe p) { return p.port == 100 ? failAfter(10ms) : answer(true); };
    test::await(controller->checkNetwork());
    ASSERT_EQ(controller->results().size(), 3);
    EXPECT_EQ(controller->results()[0], (NetResult{"s0", false}));
    EXPECT_TRUE(controller->results()[1].ok);
}

TEST_F(StatusControllerTest, ACheckStartsWithACleanReportStateButKeepsResults) {
    test::await(controller->setSendReport(true));
    // Not the expected 204, so the first check ends in a failed report, which gives the next check
    // something to clear.
    reportStatus = 200;
    test::await(controller->checkNetwork());
    EXPECT_EQ(controller->reportState(), ReportState::failed);
    // Holds checking, report state, reported and the number of results, taken at each signal.
    QList<std::tuple<bool, ReportState, bool, qsizetype>> seen;
    QObject::connect(controller.get(), &StatusController::changed, [&] {
        seen.append({controller->checking(), controller->reportState(), controller->reported(),
                     controller->results().size()});
    });
    reportStatus = 204;
    test::await(controller->checkNetwork());
    // Guards the indexes below. The end is read with last(), so extra signals in between are
    // allowed.
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen[0], std::make_tuple(true, ReportState::none, false, qsizetype(3)));
    EXPECT_EQ(seen[1], std::make_tuple(false, ReportState::none, false, qsizetype(3)));
    // The reported flag is set when sending starts, not when the server has answered.
    EXPECT_EQ(seen[2], std::make_tuple(false, ReportState::sending, true, qsizetype(3)));
    EXPECT_EQ(seen.last(), std::make_tuple(false, ReportState::sent, true, qsizetype(3)));
}

// Checking covers the probes only, so a new check may start while a report is still under way. The
// older report must then not write its outcome into the newer check's state.
TEST_F(StatusControllerTest, ALateReportTouchesOnlyTheCheckThatSentIt) {
    test::await(controller->setSendReport(true));
    int reports = 0;
    server.route("/api/v1/reports", [&reports](const test::TestRequest&) {
        auto r = test::TestResponse::text("", 204);
        r.delayMs = ++reports == 1 ? 200 : 0; // the first report answers late
        return r;
    });
    auto first = controller->checkNetwork();
    // Runs the event loop until the first report is out, without waiting for its answer as
    // awaiting the task would.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->reportState() == ReportState::sending; }, 3000));

    // The second check runs while the first one's report is still out.
    probeDelay = 1500ms;
    QList<ReportState> whileChecking;
    QObject::connect(controller.get(), &StatusController::changed, [&] {
        if (controller->checking())
            whileChecking.append(controller->reportState());
    });
    auto second = controller->checkNetwork();
    ASSERT_TRUE(controller->checking());
    test::await(std::move(first)); // its report ends during the second check's probes
    EXPECT_TRUE(controller->checking()) << "the probes were meant to outlast the first report";
    EXPECT_EQ(controller->reportState(), ReportState::none);
    EXPECT_FALSE(controller->reported());
    test::await(std::move(second));
    // A single entry, from the start of the second check: the late report ended without a signal
    // while the probes ran.
    EXPECT_EQ(whileChecking, (QList<ReportState>{ReportState::none}));
    EXPECT_EQ(controller->reportState(), ReportState::sent);
    EXPECT_EQ(reports, 2);
}

// A run is reported at most once, so switching off and on again sends nothing new until another
// check. The count goes 0, 1, 1, 2, 2.
TEST_F(StatusControllerTest, SwitchingReportingOnSendsOncePerRun) {
    test::await(controller->checkNetwork());
    EXPECT_TRUE(reportBodies().isEmpty());
    test::await(controller->setSendReport(true));
    EXPECT_EQ(reportBodies().size(), 1);
    test::await(controller->setSendReport(false));
    test::await(controller->setSendReport(true));
    EXPECT_EQ(reportBodies().size(), 1);
    test::await(controller->checkNetwork());
    EXPECT_EQ(reportBodies().size(), 2);
    test::await(controller->setSendReport(false));
    test::await(controller->checkNetwork());
    EXPECT_EQ(reportBodies().size(), 2);
}

TEST_F(StatusControllerTest, ReportedVersionFollowsTheRule) {
    // Three groups of ASCII digits joined by dots pass unchanged; the other inputs here become
    // 0.1.0, including a trailing newline and non-ASCII digits.
    const std::pair<const char*, const char*> cases[] = {
        {"1.4", "0.1.0"},   {"1.4.2", "1.4.2"}, {"1.4.2+7", "0.1.0"}, {"", "0.1.0"},
        {"10.0.12", "10.0.12"}, {" 1.4.2", "0.1.0"}, {"1.4.2\n", "0.1.0"}, {"١.٢.٣", "0.1.0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(reportableVersion(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // The rule is also applied to what the callback returns when a report is built.
    controller->hubVersion = [] { return QStringLiteral("1.4.2+7"); };
    test::await(controller->setSendReport(true));
    test::await(controller->checkNetwork());
    ASSERT_EQ(reportBodies().size(), 1);
    EXPECT_EQ(Json::parse(reportBodies()[0].toStdString())["hubVersion"], "0.1.0");
}

TEST_F(StatusControllerTest, DefaultsNameThisPlatformAndTheHubVersion) {
    // Deliberately not wired, so the built-in defaults show.
    StatusController c;
    EXPECT_EQ(c.platform, statusReportPlatform());
    EXPECT_EQ(statusReportPlatform(), "linux");  // these tests run on Linux
    EXPECT_EQ(c.hubVersion(), "1.0.1");          // "1.0.1+2" without its build part
}

TEST_F(StatusControllerTest, PreferencesFile) {
    const QString file = data.file("status_prefs.json");
    test::await(controller->setSendReport(true));
    {
        // The inner block closes the file before the next setSendReport writes to it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), R"({"sendReport":true})");
    }
    // A fresh controller has no state in memory, so its value must come from the file.
    EXPECT_TRUE(StatusController().sendReport());
    test::await(controller->setSendReport(false));
    EXPECT_FALSE(StatusController().sendReport());

    // Valid JSON followed by 65536 spaces, 65555 bytes in total, so only its length can be the
    // reason to ignore it.
    const QByteArray oversized = QByteArray(R"({"sendReport":true})") + QByteArray(64 * 1024, ' ');
    // Only a JSON true under the key switches reporting on. Other types, broken text and an empty
    // file read as off, without an error.
    for (const QByteArray& text :
         {QByteArray(R"({"sendReport":"true"})"), QByteArray(R"({"sendReport":1})"), QByteArray("[true]"),
          QByteArray("{broken"), QByteArray(), oversized}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        EXPECT_FALSE(StatusController().sendReport()) << text.left(40).toStdString();
    }
}

} // namespace
