// The status logic against the vendor simulator: the real HTTP client, controller, watch and
// probe runner, with the simulator's scenarios on the other end of the wire.
#include "core/status/http_status_api.h"
#include "core/status/probe_runner.h"
#include "core/status/status_controller.h"
#include "core/status/status_texts.h"
#include "core/status/status_watch.h"
#include "core/system/api_failure.h"
#include "core/system/endpoints.h"
#include "tests/core/status/print_qt.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/vendor_sim_process.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Turns a state into a plain word so that whole lists can be compared as strings and a failing
// check prints something readable. The unknown case leaves the switch and shares the last return
// with values outside the enumerators. With no default label, a compiler that checks switches can
// still point out a newly added state.
const char* stateName(SvcState s) {
    switch (s) {
    case SvcState::ok: return "ok";
    case SvcState::slow: return "slow";
    case SvcState::down: return "down";
    case SvcState::blocked: return "blocked";
    case SvcState::unknown: break;
    }
    return "unknown";
}

// Keeps the order of the results, so comparing these lines checks order, ids and outcomes at once.
// A result for vpn-connect with ok false becomes "vpn-connect does not open".
QStringList resultLines(const QList<NetResult>& results) {
    QStringList out;
    for (const auto& r : results)
        out << r.serviceId + (r.ok ? " opens" : " does not open");
    return out;
}

// Each test gets its own simulator, started in the default scenario, and one HTTP client that the
// controller and the watch share through plain pointers. Members are destroyed in reverse order,
// so the watch and controller go before the client they point to, the client before the simulator,
// and the data directory last. Keep that order when adding members.
class StatusAgainstVendorSim : public ::testing::Test {
protected:
    void SetUp() override {
        sim.emplace("default");
        // A fatal failure here makes gtest skip the test body, so the tests never dereference the
        // optionals that are still empty at this point.
        ASSERT_TRUE(sim->ready()) << sim->failure().toStdString();
        // Read only once the simulator is ready; the client takes both its base URL and its vendor
        // domain from these endpoints.
        const Endpoints& e = Endpoints::current();
        api.emplace(QUrl(e.statusApiBase), e.vendorDomain);
        controller.emplace();
        controller->api = &*api;
        watch.emplace();
        watch->api = &*api;
        // Title and body are joined into one line, so a single list comparison covers the text,
        // the number and the order of the notifications.
        watch->onNotify = [this](const QString& title, const QString& body) { toasts << title + " | " + body; };
    }

    test::TempDataDir data; // first: the controller reads its preferences when made
    std::optional<test::VendorSimProcess> sim;
    std::optional<HttpStatusApi> api;
    std::optional<StatusController> controller;
    std::optional<StatusWatch> watch;
    QStringList toasts;
};

TEST_F(StatusAgainstVendorSim, DefaultScenarioGivesTheOkVerdictThirtyDaysAndThePastIncidents) {
    test::await(controller->refresh());
    // Fatal, because the snapshot is dereferenced below.
    ASSERT_TRUE(controller->snapshot());
    EXPECT_FALSE(controller->problem());
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(controller->updatedAt());

    const StatusSnapshot& snap = *controller->snapshot();
    const StatusVerdict v = verdictOf(snap);
    EXPECT_STREQ(stateName(v.state), "ok");
    EXPECT_EQ(v.title, "Все сервисы работают");
    EXPECT_EQ(v.detail, "Из России открывается всё, что мы можем проверить. Не проверяются: прокси Telegram.");
    EXPECT_TRUE(snap.active.isEmpty());
    QStringList services;
    // The reading from Russia is optional. Its absence prints as "none", which keeps it apart from
    // a reading whose state is unknown. Only tg-proxy has none here, which is why the verdict's
    // detail names the proxy as not checked.
    for (const auto& s : snap.services)
        services << s.id + ' ' + stateName(s.server) + ' ' + (s.russia ? stateName(*s.russia) : "none");
    EXPECT_EQ(services, QStringList({"site ok ok", "id ok ok", "vpn-connect ok ok", "vpn-pay ok ok",
                                     "notes-sync ok ok", "tg-proxy ok none"}));

    // 30 consecutive days up to the simulator's today, each at its worst.
    const QList<HistoryDay>& days = controller->history();
    // Fatal, because first() and last() below need a list that is not empty.
    ASSERT_EQ(days.size(), 30);
    const QDate first = QDate::fromString(days.first().date, Qt::ISODate);
    std::map<std::string, int> worst;
    for (qsizetype k = 0; k < days.size(); ++k) {
        // Each date must be the first one plus k days, so a gap, a duplicate or a reversed list
        // fails. With 30 entries the last must be 29 days after the first.
        EXPECT_EQ(days[k].date, first.addDays(k).toString(Qt::ISODate));
        ++worst[stateName(days[k].worst)];
    }
    // The simulator's last day is compared in UTC. Yesterday is accepted too, since the date here
    // is taken after the history was fetched.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    EXPECT_TRUE(days.last().date == today.toString(Qt::ISODate) ||
                days.last().date == today.addDays(-1).toString(Qt::ISODate)) // the run crossed midnight
        << days.last().date.toStdString();
    // The counts add up to the 30 days: 26 + 2 + 1 + 1. Comparing the whole map also rejects a
    // state that is not listed, such as "unknown".
    EXPECT_EQ(worst, (std::map<std::string, int>{{"ok", 26}, {"slow", 2}, {"down", 1}, {"blocked", 1}}));

    // The past incidents, newest first, with their times read from the wire.
    QStringList incidents;
    for (const auto& i : controller->incidents())
        incidents << i.id + ' ' + stateName(i.kind) + (i.isOpen() ? " open" : " closed");
    EXPECT_EQ(incidents, QStringList({"inc-2026-12-18-vpn slow closed", "inc-2026-12-14-pay down closed",
                                      "inc-2026-12-03-tg blocked closed"}));
    // The list comparison above does not stop the test when it fails, so this guards the call to
    // first().
    ASSERT_FALSE(controller->incidents().isEmpty());
    const Incident& newest = controller->incidents().first();
    // The incident starts relative to the simulator's clock: 4380 minutes is 73 hours ago. The 120
    // seconds of slack, in either direction, cover the time that passes between the simulator
    // choosing the start and this line.
    EXPECT_LE(qAbs(newest.startedAt.secsTo(QDateTime::currentDateTime().addSecs(-4380 * 60))), 120);
    // Both times come from the same incident, so their distance is exact and needs no slack: 38
    // minutes.
    EXPECT_EQ(newest.startedAt.secsTo(*newest.endedAt), 38 * 60);
}

TEST_F(StatusAgainstVendorSim, NetworkCheckOpensTheOpenPortsAndNotTheClosedOnes) {
    // Loads the snapshot that networkConclusion() later weighs against the probe results.
    test::await(controller->refresh());
    test::await(controller->checkNetwork());
    EXPECT_FALSE(controller->netError());
    EXPECT_EQ(resultLines(controller->results()),
              QStringList({"site opens", "id opens", "vpn-connect opens", "vpn-pay opens", "notes-sync opens",
                           "tg-proxy opens"}));
    EXPECT_EQ(networkConclusion(controller->results(), &*controller->snapshot()), "Всё доступно из вашей сети.");

    // The probes really reached the simulator's probe ports, each HTTPS probe on a connection
    // of its own.
    QStringList paths;
    // Three requests with three different connection ids mean that no connection was reused. A
    // kept-alive connection shared by two probes would leave only two ids in the set.
    std::set<qint64> connections;
    for (const Json& r : sim->requests("probe-https")) {
        paths << QString::fromStdString(r.at("path").get<std::string>());
        connections.insert(r.at("connection").get<qint64>());
    }
    // The probes run side by side, so the order in which they arrive is not fixed.
    paths.sort();
    EXPECT_EQ(paths, QStringList({"/", "/pay/health", "/sync/ping"}));
    EXPECT_EQ(connections.size(), 3u);
    EXPECT_EQ(sim->requests("probe-tcp").size(), 2u);

    // "outage": the VPN's TCP port and the proxy's port are closed.
    sim->switchScenario("outage");
    // The status has to be loaded again after the switch, because the conclusion depends on it as
    // well as on the probes. Both ports fail to open, yet the VPN is put down to the user's
    // network and the proxy to an outage on our side. The probe results alone could not tell the
    // two apart.
    test::await(controller->refresh());
    test::await(controller->checkNetwork());
    EXPECT_FALSE(controller->netError());
    EXPECT_EQ(resultLines(controller->results()),
              QStringList({"site opens", "id opens", "vpn-connect does not open", "vpn-pay opens",
                           "notes-sync opens", "tg-proxy does not open"}));
    EXPECT_EQ(networkConclusion(controller->results(), &*controller->snapshot()),
              "Подключение к OrvikVPN работает, но ваша сеть его не пропускает. Попробуйте мобильный "
              "интернет или другую сеть Wi-Fi. Прокси Telegram: сбой на нашей стороне, мы уже знаем.");
}

TEST_F(StatusAgainstVendorSim, OutageScenarioGivesTheBlockedVerdict) {
    sim->switchScenario("outage");
    test::await(controller->refresh());
    ASSERT_TRUE(controller->snapshot());
    const StatusSnapshot& snap = *controller->snapshot();
    // The overall field says "down" while the verdict below says "blocked": verdictOf() does not
    // simply repeat the overall state.
    EXPECT_STREQ(stateName(snap.overall), "down");
    QStringList active;
    for (const auto& i : snap.active)
        active << i.id + ' ' + stateName(i.kind);
    EXPECT_EQ(active, QStringList({"inc-open-vpn-rkn blocked", "inc-open-tg-down down"}));

    const StatusVerdict v = verdictOf(snap);
    EXPECT_STREQ(stateName(v.state), "blocked");
    EXPECT_EQ(v.title, "Подключение к OrvikVPN не открывается из России");
    EXPECT_EQ(v.detail, "Сбой ещё у 2 сервисов."); // the proxy is down, notes sync is slow
    // The verdict dates from the first active incident, the VPN block. The expected text goes
    // through the same timeHm(), so the check holds in any time zone.
    EXPECT_EQ(v.since, "Сбой с " + timeHm(snap.active.first().startedAt));
    EXPECT_EQ(controller->incidents().size(), 6);
}

TEST_F(StatusAgainstVendorSim, WatchAnnouncesTheOutageAndTheRecovery) {
    // This quiet first pass sets the baseline. The outage seen by the next pass is then a change
    // and is announced, even though its VPN block began 95 minutes ago. A watch whose first pass
    // meets the same block stays silent about it, as the next test shows.
    test::await(watch->poll());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(watch->topIncident());
    EXPECT_EQ(watch->trayLine(), "");

    sim->switchScenario("outage");
    test::await(watch->poll());
    EXPECT_EQ(toasts, QStringList({"Orvik Hub | Подключение к OrvikVPN недоступен из России. Мы уже знаем о сбое.",
                                   "Orvik Hub | Прокси Telegram не работает. Мы уже знаем о сбое."}));
    ASSERT_TRUE(watch->topIncident());
    EXPECT_EQ(watch->topIncident()->id, "inc-open-vpn-rkn");
    EXPECT_EQ(watch->trayLine(), "Сбой: Подключение к OrvikVPN");

    // Emptied so that the following checks see only what later passes add.
    toasts.clear();
    test::await(watch->poll()); // still open: nothing new
    EXPECT_TRUE(toasts.isEmpty());

    sim->switchScenario("default");
    test::await(watch->poll());
    // Each of the two incidents that ended gives its own notification, and the text names no
    // service, so the same line is expected twice.
    EXPECT_EQ(toasts, QStringList({"Orvik Hub | Сервис снова работает.", "Orvik Hub | Сервис снова работает."}));
    EXPECT_FALSE(watch->topIncident());
    EXPECT_EQ(watch->trayLine(), "");
}

TEST_F(StatusAgainstVendorSim, WatchStartedDuringAnOutageAnnouncesOnlyAFreshOne) {
    // The simulator opened the VPN block 95 minutes ago and the proxy outage 25 minutes ago.
    struct Case {
        // Sets back the clock of the watch while the simulator's times stay put, which makes the
        // incidents look younger. At 20 minutes back, the VPN block is 75 minutes old and still
        // too old to announce, while the proxy outage is 5 minutes old and counts as fresh.
        int clockMinutesBack;
        QStringList toasts;
    };
    const Case cases[] = {
        {0, {}},
        {20, {"Orvik Hub | Прокси Telegram не работает. Мы уже знаем о сбое."}}, // 5 minutes old then
    };
    sim->switchScenario("outage");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockMinutesBack);
        // A new watch for each case, because only the first successful pass of a watch applies the
        // age limit.
        StatusWatch fresh;
        fresh.api = &*api;
        const int back = c.clockMinutesBack;
        fresh.clock = [back] { return QDateTime::currentDateTime().addSecs(-back * 60); };
        QStringList seen;
        fresh.onNotify = [&seen](const QString& title, const QString& body) { seen << title + " | " + body; };
        test::await(fresh.poll());
        EXPECT_EQ(seen, c.toasts);
        ASSERT_TRUE(fresh.topIncident());
        // The tray line names the VPN block in both cases, although it was never announced: what
        // is shown does not depend on what was notified.
        EXPECT_EQ(fresh.trayLine(), "Сбой: Подключение к OrvikVPN");
    }
}

TEST_F(StatusAgainstVendorSim, StatusServiceDownGivesUnavailableAndKeepsWhatWasShown) {
    sim->switchScenario("status-down");
    try {
        test::await(api->status());
        // Reached only when status() returns instead of throwing. The client reports the failure
        // as an ApiFailure; the controller, below, turns it into a problem value and does not
        // throw.
        ADD_FAILURE() << "a 503 page was taken for a status";
    } catch (const ApiFailure& f) {
        EXPECT_EQ(f.message(), "Сервер состояния ответил ошибкой");
    }

    // First open: no data, the network works (the vendor domain resolves), so the service is out.
    test::await(controller->refresh());
    EXPECT_FALSE(controller->snapshot());
    EXPECT_EQ(controller->problem(), LoadProblem::unavailable);
    EXPECT_FALSE(controller->busy());

    sim->switchScenario("default");
    // Fills the controller and the watch with good data first, so that the failures further down
    // have something they could wrongly erase.
    test::await(controller->refresh());
    test::await(controller->checkNetwork());
    test::await(watch->poll());
    ASSERT_TRUE(controller->snapshot());
    // The time and the results are copied now, to be compared with what the controller holds after
    // the failed calls.
    const QDateTime updated = *controller->updatedAt();
    const QList<NetResult> results = controller->results();
    test::await(controller->setSendReport(true)); // sends for the results on screen
    EXPECT_EQ(controller->reportState(), ReportState::sent);

    sim->switchScenario("status-down");
    test::await(controller->refresh(true));
    EXPECT_EQ(controller->problem(), LoadProblem::unavailable);
    EXPECT_TRUE(controller->snapshot());
    EXPECT_EQ(controller->history().size(), 30);
    EXPECT_EQ(controller->incidents().size(), 3);
    EXPECT_EQ(controller->updatedAt(), updated);

    test::await(controller->checkNetwork());
    // The check fails as a whole when the service is down: the error is set, and the earlier
    // results stay instead of being replaced by an empty list.
    EXPECT_TRUE(controller->netError());
    EXPECT_EQ(controller->results(), results);
    // The held results are reported again; the 503 page is no acceptance.
    EXPECT_EQ(controller->reportState(), ReportState::failed);
    // Only the report accepted before the switch is stored; the failed attempt added nothing.
    EXPECT_EQ(parseJson(sim->reportsRaw()).at("reports").size(), 1u);

    // Created after the earlier poll, so it counts the failing pass alone. That pass must still
    // emit changed() once, with the old snapshot kept.
    QSignalSpy notified(&*watch, &StatusWatch::changed);
    test::await(watch->poll());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_TRUE(watch->snapshot());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StatusAgainstVendorSim, StoredReportHasResultsPlatformAndHubVersionInThatOrder) {
    // Switched on before there are any results, so the single report expected below is the one
    // sent by the network check. Switching it on after a check would send at once.
    test::await(controller->setSendReport(true));
    test::await(controller->checkNetwork());
    ASSERT_EQ(controller->reportState(), ReportState::sent);

    // Read raw, so the key order is the one the simulator kept from the wire.
    const OrderedJson stored = OrderedJson::parse(sim->reportsRaw().toStdString());
    ASSERT_EQ(stored.at("reports").size(), 1u);
    const OrderedJson& report = stored["reports"][0].at("report");
    std::vector<std::string> keys;
    for (auto it = report.begin(); it != report.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"results", "platform", "hubVersion"}));
    // The empty default makes a missing key fail the comparison instead of throwing.
    EXPECT_EQ(report.value("platform", ""), "linux");
    EXPECT_EQ(report.value("hubVersion", ""), "1.0.1");
    // Comparing the compact dump fixes the order of the services and puts serviceId before ok
    // inside each entry.
    EXPECT_EQ(report.at("results").dump(),
              R"([{"serviceId":"site","ok":true},{"serviceId":"id","ok":true},{"serviceId":"vpn-connect","ok":true},)"
              R"({"serviceId":"vpn-pay","ok":true},{"serviceId":"notes-sync","ok":true},{"serviceId":"tg-proxy","ok":true}])");
}

TEST_F(StatusAgainstVendorSim, NetworkCheckTakesAboutItsSlowestProbeAndKeepsTenServices) {
    // Twelve services: nine behind the delayed HTTPS probe port, two open TCP ports, one closed.
    constexpr int delayMs = 1500;
    sim->loadDelayedProbes(delayMs);

    QElapsedTimer clock;
    clock.start();
    test::await(controller->checkNetwork());
    const qint64 took = clock.elapsed();

    // One of the delayed probes alone, for comparison.
    const QList<Probe> listed = test::await(api->probes());
    // The client returns all twelve probes, so the cut to ten seen below is made by the
    // controller.
    ASSERT_EQ(listed.size(), 12);
    clock.restart();
    // Runs one probe directly, without the controller, to give the printed figure to compare
    // against.
    EXPECT_TRUE(test::await(defaultProbeRunner(listed.first())));
    const qint64 slowest = clock.elapsed();
    std::cout << "network check of 12 probes (9 HTTPS delayed " << delayMs << " ms each): " << took
              << " ms; one delayed probe alone: " << slowest << " ms\n";

    QStringList expected;
    // The closed service is the tenth and must be kept. The cut therefore follows the listed order
    // and does not favour services that open.
    for (int k = 1; k <= 10; ++k)
        expected << QStringLiteral("svc-%1 %2").arg(k).arg(k == 10 ? "does not open" : "opens");
    EXPECT_EQ(resultLines(controller->results()), expected);
    // The lower bound shows that the check waited for the delayed probes. The upper one rules out
    // running them in turn: two in a row already take 3000 ms, and all nine would take 13500 ms.
    EXPECT_GE(took, delayMs);
    EXPECT_LT(took, 2 * delayMs) << "the probes ran one after another";
}

} // namespace
