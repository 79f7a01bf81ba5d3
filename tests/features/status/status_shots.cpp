// status-shots OUT: renders the Status page offscreen with a fake status API, in Russian and
// English, at the widths the screen must look right at, to PNG files in OUT (whole page
// height, so nothing hides below the fold).
#include "tests/features/status/status_fakes.h"

#include "core/l10n/app_settings.h"
#include "core/system/app_paths.h"
#include "core/theme/theme.h"
#include "core/ui/obsidian_background.h"
#include "features/status/status_page.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace orvik;
using namespace orvik::test;

namespace {

// Spins a nested event loop for the given time, so timers, layout, painting and the controller's
// asynchronous work go on meanwhile. A plain sleep would freeze them all.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The one "now" of the run. The controller's clock returns it and the scenarios' times are offsets
// from it, so the ages drawn do not depend on when the tool is run.
const QDateTime kNow = local(12, 21, 12, 0);

// Between them the two variants cover ok, slow, blocked, down and unknown, as well as a service
// with no second state and, for tg-proxy in an outage, one with no number either.
QList<ServiceStatus> vendorServices(bool outage) {
    auto named = [](ServiceStatus s, const char* ru, const char* en) {
        s.name = LocalText{QString::fromUtf8(ru), QString::fromUtf8(en)};
        return s;
    };
    return {
        named(service("site", SvcState::ok, SvcState::ok, 48), "Сайт Orvik", "Orvik website"),
        named(service("id", SvcState::ok, SvcState::ok, 63), "Orvik ID", "Orvik ID"),
        named(service("vpn-connect", SvcState::ok, outage ? SvcState::blocked : SvcState::ok, 112),
              "Подключение к OrvikVPN", "OrvikVPN connection"),
        named(service("vpn-pay", SvcState::ok, SvcState::ok, 205), "Оплата OrvikVPN", "OrvikVPN payment"),
        named(service("notes-sync", outage ? SvcState::slow : SvcState::ok, outage ? SvcState::slow : SvcState::unknown,
                      outage ? 2140 : 87),
              "Синхронизация OrvikNotes", "OrvikNotes sync"),
        named(service("tg-proxy", outage ? SvcState::down : SvcState::ok, std::nullopt,
                      outage ? std::nullopt : std::optional<qint64>(74)),
              "Прокси Telegram", "Telegram proxy"),
    };
}

// Oldest day first. Of the 29 days walked, the one 23 days back is skipped, so 28 entries come out
// and the strip has a gap inside it as well as at today's end.
QList<HistoryDay> history(bool outage) {
    QList<HistoryDay> days;
    for (int back = 29; back >= 1; --back) { // today left out: "no data"
        const QDate d = kNow.date().addDays(-back);
        SvcState s = SvcState::ok;
        if (back == 11)
            s = outage ? SvcState::blocked : SvcState::slow;
        if (outage && back == 6)
            s = SvcState::slow;
        if (back == 23)
            continue;
        days << HistoryDay{d.toString(QStringLiteral("yyyy-MM-dd")), s};
    }
    return days;
}

// One state of the page to draw. It is run anew for each language and width, so setup has to build
// everything it needs from a fresh fake.
struct Scenario {
    const char* name;
    // Runs before the controller and the page exist, so the first refresh already sees what it
    // sets. The flag is what hasNetwork will answer.
    std::function<void(FakeStatusApi&, bool& online)> setup;
    // Run against the controller after the page's first refresh.
    std::function<void(StatusController&, FakeStatusApi&)> after;
};

void render(const Scenario& sc, const QString& out, const QString& lang, int width) {
    // Kept for the whole run: a refresh still waiting (the loading shot) must find them.
    auto& api = *new FakeStatusApi;
    auto& online = *new bool(true);
    sc.setup(api, online);
    auto& controller = *new StatusController;
    controller.api = &api;
    controller.clock = [] { return kNow; };
    // The capture refers to the heap flag, not to a local, so a late call after render has
    // returned still reads a live value.
    controller.hasNetwork = [&online] { return answer(online); };
    // The port's parity decides the result, so the same probes give the same picture on any
    // machine and no connection is opened.
    controller.probeRunner = [](Probe p) { return answer(p.port % 2 == 0); };
    controller.hubVersion = [] { return QStringLiteral("1.0.1"); };
    // The settings object is shared by all the renders, so the language is set on each call,
    // before the page is built.
    AppSettings::instance().setLocale(lang);

    auto* page = new StatusPage(controller, nullptr);
    ObsidianBackground window(page);
    window.resize(width, 800);
    window.show();
    settle(60);
    if (sc.after) {
        sc.after(controller, api);
        settle(60);
    }
    // The whole page: as tall as its content.
    const int tall = std::max(800, page->widget()->heightForWidth(page->viewport()->width()));
    // The larger height wins: with 1430 from the wrapped text and a size hint of 1500, the window
    // becomes 1500 tall.
    const int content = std::max(tall, page->widget()->sizeHint().height());
    window.resize(width, content);
    settle(300); // past the 150-200 ms animations
    const QString path =
        QDir(out).filePath(QStringLiteral("status-%1-%2-%3.png").arg(QLatin1String(sc.name), lang).arg(width));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv) {
    // POSIX offsets count westward, so MSK-3 means UTC+3. tzset makes the C library take up the
    // new value.
    qputenv("TZ", "MSK-3");
    tzset();
    // Has to come before QApplication, which picks its platform plugin while being constructed. A
    // value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication, which takes Qt's own options out of argc and argv, so what
    // remains is OUT and the scenario names.
    if (argc < 2) {
        std::fprintf(stderr, "usage: status-shots OUT [scenario...]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir data;
    // Set ahead of the path and settings start-up, so whatever they take from this variable leads
    // to a temporary directory that is deleted when main returns.
    qputenv("LOCALAPPDATA", data.path().toLocal8Bit());
    QCoro::waitFor(AppPaths::init());
    AppSettings::instance().load();
    applyOrvikTheme();

    const QList<Probe> probes{probe("site", 2), probe("id", 4), probe("vpn-connect", 7), probe("vpn-pay", 8),
                              probe("notes-sync", 10), probe("tg-proxy", 12)};
    const Scenario scenarios[] = {
        {"default",
         [](FakeStatusApi& api, bool&) {
             api.snapshot = snapshotOf(vendorServices(false), {}, kNow.addSecs(-40));
             api.days = history(false);
             // Offsets are minutes times 60. Incident "a" runs from 4380 to 4342 minutes ago: 38
             // minutes long, a little over three days back. "c" lasts 490 minutes, which is 8 h 10
             // min.
             api.recent = QList<Incident>{
                 incident("a", "vpn-connect", SvcState::slow, kNow.addSecs(-4380 * 60), kNow.addSecs(-4342 * 60)),
                 incident("b", "vpn-pay", SvcState::down, kNow.addSecs(-10150 * 60), kNow.addSecs(-10138 * 60)),
                 incident("c", "tg-proxy", SvcState::blocked, kNow.addSecs(-26200 * 60), kNow.addSecs(-25710 * 60)),
             };
         },
         {}},
        {"outage",
         [&](FakeStatusApi& api, bool&) {
             // These two incidents are given a start but no end, 95 and 25 minutes ago, unlike the
             // finished ones in recent.
             api.snapshot = snapshotOf(vendorServices(true),
                                       {incident("o1", "vpn-connect", SvcState::blocked, kNow.addSecs(-95 * 60)),
                                        incident("o2", "tg-proxy", SvcState::down, kNow.addSecs(-25 * 60))},
                                       kNow.addSecs(-130));
             api.days = history(true);
             api.recent = QList<Incident>{
                 incident("p1", "vpn-connect", SvcState::blocked, kNow.addSecs(-1560 * 60), kNow.addSecs(-1490 * 60)),
                 incident("p2", "vpn-connect", SvcState::blocked, kNow.addSecs(-1450 * 60), kNow.addSecs(-1432 * 60)),
                 incident("p3", "notes-sync", SvcState::slow, kNow.addSecs(-2900 * 60), kNow.addSecs(-2861 * 60)),
             };
             api.probeList = probes;
         },
         [](StatusController& c, FakeStatusApi&) {
             // Waited for first, so the network check starts with the report choice already made.
             QCoro::waitFor(c.setSendReport(true));
             QCoro::waitFor(c.checkNetwork());
         }},
        {"stale",
         [](FakeStatusApi& api, bool&) { api.snapshot = snapshotOf(vendorServices(false), {}, kNow.addSecs(-300)); },
         [](StatusController& c, FakeStatusApi& api) {
             // By now the page has been given a snapshot 300 seconds old. Taking it away and
             // refreshing again shows what the page does with old data when no new data comes.
             api.snapshot.reset();
             api.probeList.reset();
             QCoro::waitFor(c.refresh());
             QCoro::waitFor(c.checkNetwork());
         }},
        {"status-down", [](FakeStatusApi& api, bool&) { api.snapshot.reset(); }, {}},
        {"offline",
         [](FakeStatusApi& api, bool& online) {
             api.snapshot.reset();
             // The flag is the only difference from "status-down", which has no snapshot either
             // but still reports a network.
             online = false;
         },
         {}},
        {"loading",
         [](FakeStatusApi& api, bool&) {
             api.snapshot.reset();
             // Far longer than the 60 + 300 ms render waits, so the picture is taken while the
             // first answer is still pending.
             api.delay = std::chrono::milliseconds(5000);
         },
         {}},
    };
    // With no names given all six scenarios run, 6 x 2 languages x 5 widths = 60 pictures. A name
    // that matches none is passed over without a message.
    QStringList wanted;
    for (int i = 2; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    for (const Scenario& sc : scenarios) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(sc.name)))
            continue;
        // Widths 720 and 719 differ by one pixel, so a layout that switches there is drawn on both
        // sides of the switch.
        for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")})
            for (int width : {1280, 960, 720, 719, 400})
                render(sc, out, lang, width);
    }
    return 0;
}
