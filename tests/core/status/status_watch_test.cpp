/*
 * Drives the status watch one pass at a time against a local HTTPS server and checks the
 * notifications, the tray line and the changed signal. The server builds its answer from the
 * fixture's list of open incidents, with start times counted back from the same fixed clock that
 * the watch reads. The first pass that succeeds keeps quiet about older outages, while later
 * passes react to the difference from what was seen before. The order of passes and list edits is
 * therefore what each test is about.
 */
#include "tests/core/status/print_qt.h"
#include "core/l10n/app_settings.h"
#include "core/status/http_status_api.h"
#include "core/status/status_watch.h"
#include "core/system/endpoints.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// One incident as the fake server reports it. The age is counted from the fixture's clock, and a
// negative value puts the start in the future.
struct Open {
    const char* id;
    const char* serviceId;
    const char* kind;
    int minutesAgo;
};

class StatusWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The endpoints are shared by the whole process, so they are saved here and put back in
        // TearDown().
        saved = Endpoints::current();
        test::TestTls::trustInHub();
        api = std::make_unique<HttpStatusApi>(QUrl(server.baseUrl() + "api/v1/"), "localhost", 500ms);
        watch.api = api.get();
        // The watch and the route below use the same fixed time, so an incident that is 14 minutes
        // old stays so however slowly the test runs.
        watch.clock = [this] { return now; };
        watch.onNotify = [this](const QString& title, const QString& body) {
            // The title is checked here for every notification, which lets the tests compare
            // bodies only.
            EXPECT_EQ(title, "Orvik Hub");
            toasts << body;
        };
        QObject::connect(&watch, &StatusWatch::changed, [this] { ++notified; });
        // The handler reads the fixture's fields at each request, so a test changes the server's
        // answer just by assigning to them between passes.
        server.route("/api/v1/status", [this](const test::TestRequest&) {
            if (!reachable)
                return test::TestResponse::json("{}", 502);
            QByteArray active;
            for (const auto& o : open) {
                const QDateTime started = now.addSecs(-60 * o.minutesAgo).toUTC();
                // The JSON is joined by hand with no escaping, so ids and kinds must not contain
                // quotes or backslashes. The comma goes before every entry but the first.
                active += (active.isEmpty() ? "" : ",") + QByteArray(R"({"id":")") + o.id + R"(","serviceId":")" +
                          o.serviceId + R"(","kind":")" + o.kind + R"(","startedAt":")" +
                          started.toString(Qt::ISODate).toUtf8() + "\"}";
            }
            // Only mail is listed with names, so the names expected for vpn-connect and tg-proxy
            // have to come from the hub itself. The overall state stays "down" even with no open
            // incident, and the tray line must be empty then all the same.
            return test::TestResponse::json(
                R"({"checkedAt":"2026-12-21T09:00:00Z","overall":"down","active":[)" + active +
                R"(],"services":[{"id":"mail","name":{"ru":"Почта","en":"Mail"},"server":"ok","checkedAt":"2026-12-21T09:00:00Z"}]})");
        });
    }
    void TearDown() override { Endpoints::setCurrent(saved); }

    void pass() { test::await(watch.poll()); }

    test::TempDataDir data;
    Endpoints saved;
    test::TestHttpsServer server;
    std::unique_ptr<HttpStatusApi> api;
    StatusWatch watch;
    QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::LocalTime);
    QList<Open> open;
    bool reachable = true;
    QStringList toasts;
    int notified = 0;
};

TEST_F(StatusWatchTest, AnOutageOlderThanTheWindowAtStartIsShownButNotAnnounced) {
    open = {{"i1", "mail", "down", 60}};
    pass();
    EXPECT_TRUE(toasts.isEmpty());
    ASSERT_TRUE(watch.topIncident().has_value());
    EXPECT_EQ(watch.topIncident()->id, "i1");
    EXPECT_EQ(watch.trayLine(), "Сбой: Почта");
    // The language changes with no pass in between, so the tray line must be built when asked for,
    // not stored by the last poll.
    AppSettings::instance().setLocale("en");
    EXPECT_EQ(watch.trayLine(), "Incident: Mail");
    // Seen once, never announced later, and its end is not announced either.
    pass();
    open.clear();
    pass();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(watch.topIncident().has_value());
    EXPECT_EQ(watch.trayLine(), "");
}

TEST_F(StatusWatchTest, OutageToastBodies) {
    struct Case {
        const char* kind;
        int minutesAgo;
        const char* locale;
        const char* body;  // null: no toast
    };
    // The rows mark the edge of the start-up window: 14 minutes is announced, 15 is not. A start
    // two minutes ahead of the clock counts as fresh. Slow and unknown incidents give no
    // notification at any age tried here.
    const Case cases[] = {
        {"down", 14, "ru", "Почта не работает. Мы уже знаем о сбое."},
        {"down", 14, "en", "Mail is down. We already know about it."},
        {"blocked", 1, "ru", "Почта недоступен из России. Мы уже знаем о сбое."},
        {"blocked", 1, "en", "Mail is unavailable from Russia. We already know about it."},
        {"blocked", -2, "en", "Mail is unavailable from Russia. We already know about it."},
        {"down", 15, "ru", nullptr},
        {"slow", 1, "ru", nullptr},
        {"unknown", 1, "ru", nullptr},
    };
    for (const auto& c : cases) {
        // Each row needs a new watch, since the window applies to its first successful pass.
        StatusWatch w;
        w.api = api.get();
        w.clock = [this] { return now; };
        QStringList got;
        w.onNotify = [&got](const QString&, const QString& body) { got << body; };
        AppSettings::instance().setLocale(c.locale);
        open = {{"x", "mail", c.kind, c.minutesAgo}};
        test::await(w.poll());
        // The second pass would add a duplicate if the incident were announced again.
        test::await(w.poll());
        EXPECT_EQ(got, c.body ? QStringList{QString::fromUtf8(c.body)} : QStringList{})
            << c.kind << " " << c.minutesAgo << " " << c.locale;
    }
}

TEST_F(StatusWatchTest, ALaterOutageIsAnnouncedWhateverItsStartAndItsEndToo) {
    // An empty first pass uses up the start-up window, so the three-hour-old outage that follows
    // is announced as a change.
    pass();
    open = {{"i2", "vpn-connect", "down", 180}};
    pass();
    EXPECT_EQ(toasts, QStringList({"Подключение к OrvikVPN не работает. Мы уже знаем о сбое."}));
    pass();
    EXPECT_EQ(toasts.size(), 1);
    open.clear();
    pass();
    EXPECT_EQ(toasts.last(), "Сервис снова работает.");
    EXPECT_EQ(toasts.size(), 2);
    pass();
    EXPECT_EQ(toasts.size(), 2);
}

TEST_F(StatusWatchTest, ASlowIncidentIsTheTrayLineButNoToast) {
    AppSettings::instance().setLocale("en");
    pass();
    open = {{"s", "mail", "slow", 1}};
    pass();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(watch.trayLine(), "Incident: Mail");
    // The blocked incident is listed second and is far older, 200 minutes against 1, yet it takes
    // the tray line: the kind decides before position or age.
    open = {{"s", "mail", "slow", 1}, {"b", "tg-proxy", "blocked", 200}};
    pass();
    EXPECT_EQ(watch.topIncident()->id, "b");
    EXPECT_EQ(watch.trayLine(), "Incident: Telegram proxy");
    EXPECT_EQ(toasts, QStringList({"Telegram proxy is unavailable from Russia. We already know about it."}));
}

TEST_F(StatusWatchTest, NotificationsOffSilenceBothEndsForGood) {
    pass();
    open = {{"a", "mail", "down", 1}};
    pass();
    ASSERT_EQ(toasts.size(), 1);
    AppSettings::instance().setNotifyIncidents(false);
    open = {{"b", "mail", "blocked", 1}};  // a closes, b opens while off
    pass();
    EXPECT_EQ(toasts.size(), 1);
    AppSettings::instance().setNotifyIncidents(true);
    // The second incident is still open when notifications return, but it was already seen while
    // they were off, so no late notification follows.
    pass();
    open.clear();
    pass();
    EXPECT_EQ(toasts.size(), 1);  // b was never announced, so its end is not either
}

TEST_F(StatusWatchTest, AnUnreachableApiChangesNothingButStillNotifies) {
    reachable = false;
    open = {{"a", "mail", "down", 60}};
    pass();
    pass();
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(watch.snapshot().has_value());
    // The first pass that succeeds is the start-up pass: an hour-old outage is not news.
    reachable = true;
    pass();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(watch.trayLine(), "Сбой: Почта");
    // From here the server's list is empty, but the failing passes cannot see that. The watch must
    // keep the incident and not take the failure for a recovery.
    reachable = false;
    open.clear();
    pass();
    pass();
    // Every pass counts, failed or not: 2 before the success, 1 for it and 2 after.
    EXPECT_EQ(notified, 5);
    EXPECT_EQ(watch.trayLine(), "Сбой: Почта");
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StatusWatchTest, StartPollsNowThenOnEveryTick) {
    watch.interval = 150ms;
    watch.start();
    watch.start();  // the first timer is cancelled, not doubled
    test::await(QCoro::sleepFor(400ms));
    const int polls = server.requestCount("/api/v1/status");
    // Two immediate polls and ticks at about 150 and 300 ms make 4, with one to spare on either
    // side. If the first timer were still running there would be four ticks, 6 polls in all, which
    // is over the upper limit.
    EXPECT_GE(polls, 3);   // two at once, then two ticks
    EXPECT_LE(polls, 5);
}

} // namespace
