// The UI thread under load, in the real window: a precise 1 ms timer on the UI thread
// records its longest gap while a verified download, a network check of twelve delayed
// probes, a catalog refresh and tab switches run at once. Then each tab switch (the
// navigation change and the synchronous repaint) and each language switch (the setting
// and the repaint) is timed on its own.
//   bench_ui ROUNDS DOWNLOAD_MIB PROBE_DELAY_MS
// Prints key=value lines: idle_gap_ms (the timer's longest gap with nothing running),
// stall_ms (one per round), tab_ms (one per switch) and tab_<key>_ms (the same, by the
// tab opened), language_ms (one per switch).

#include "app/hub_app.h"
#include "app/hub_main.h"
#include "app/main_window.h"
#include "core/catalog/catalog_service.h"
#include "core/install/download_verified.h"
#include "core/l10n/app_settings.h"
#include "core/state/hub_nav.h"
#include "core/status/status_controller.h"
#include "core/system/app_paths.h"
#include "core/system/endpoints.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/vendor_sim_process.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace orvik;

namespace {

// BENCH_UI_GAPS=1: the events handled since the timer's last tick that took over a
// millisecond, by receiver and event type (a gap is made of them).
std::vector<std::string> slowEvents;
const bool showGaps = qEnvironmentVariableIntValue("BENCH_UI_GAPS") == 1;

class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!showGaps || _depth > 0)
            return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        const std::string who = receiver->metaObject()->className() + std::string(" ") +
                                receiver->objectName().toStdString();
        const bool result = QApplication::notify(receiver, event);
        --_depth;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (ms > 1.0) {
            char line[64];
            std::snprintf(line, sizeof line, " %d %.1f", type, ms);
            slowEvents.push_back(who + line);
        }
        return result;
    }

private:
    int _depth = 0;
};

// The longest interval between ticks of a 1 ms precise timer, while it runs.
class GapMeter : public QObject {
public:
    GapMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        connect(&_timer, &QTimer::timeout, this, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            // BENCH_UI_GAPS=1: every gap over half a frame on stderr, to find what made it.
            if (showGaps && now - _last > 8'000'000) {
                std::fprintf(stderr, "gap %.1f ms at %.1f ms (after %s)\n", double(now - _last) / 1e6, double(_last) / 1e6,
                             lastEvent.c_str());
                for (const std::string& e : slowEvents)
                    std::fprintf(stderr, "    %s\n", e.c_str());
            }
            slowEvents.clear();
            _last = now;
        });
    }
    void start() {
        _longest = 0;
        _clock.start();
        _last = 0;
        _timer.start();
    }
    double stopMs() {
        _timer.stop();
        return double(_longest) / 1e6;
    }

    double nowMs() const { return double(_clock.nsecsElapsed()) / 1e6; }
    std::string lastEvent = "start";

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

void print(const char* key, double value) {
    std::printf("%s=%.2f\n", key, value);
    std::fflush(stdout);
}

const HubTab kTabs[] = {HubTab::status, HubTab::news, HubTab::settings, HubTab::programs};

// One tab switch, timed: the navigation change builds the page, the repaint paints it.
double switchTab(HubTab tab) {
    QElapsedTimer t;
    t.start();
    HubNav::instance().open(tab);
    MainWindow::instance().repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

QCoro::Task<> sleepMs(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

QCoro::Task<> download(ReleaseFile file, bool* done, bool* failed) {
    try {
        co_await downloadVerified(file, [](qint64, qint64) {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "download: %s\n", e.what());
        *failed = true;
    }
    *done = true;
}

QCoro::Task<> checkNetwork(bool* done) {
    co_await StatusController::instance().checkNetwork();
    *done = true;
}

QCoro::Task<> refreshCatalog(bool* done) {
    co_await CatalogService::instance().refresh();
    *done = true;
}

// One loaded round: everything at once, a tab switch every 100 ms until all has ended.
QCoro::Task<double> loadedRound(ReleaseFile file, bool* failed) {
    QFile::remove(AppPaths::join(AppPaths::downloadsDir(), file.name));
    GapMeter meter;
    meter.start();
    bool downloaded = false, checked = false, refreshed = false;
    auto d = download(file, &downloaded, failed);
    auto n = checkNetwork(&checked);
    auto c = refreshCatalog(&refreshed);
    int next = 0;
    while (!downloaded || !checked || !refreshed) {
        co_await sleepMs(100);
        const HubTab tab = kTabs[next++ % std::size(kTabs)];
        meter.lastEvent = "switch to " + hubTabKey(tab).toStdString();
        HubNav::instance().open(tab);
        meter.lastEvent = "the switch to " + hubTabKey(tab).toStdString() + " returned";
    }
    const double stall = meter.stopMs();
    HubNav::instance().open(HubTab::programs);
    QFile::remove(AppPaths::join(AppPaths::downloadsDir(), file.name));
    co_return stall;
}

QCoro::Task<int> run(int rounds, int downloadMib, int probeDelayMs) {
    test::TempDataDir data;
    test::VendorSimProcess sim(QStringLiteral("default"));
    if (!sim.ready()) {
        std::fprintf(stderr, "vendor-sim: %s\n", qPrintable(sim.failure()));
        co_return 1;
    }
    sim.loadDelayedProbes(probeDelayMs);

    // The file to download, from a server of its own whose CA the hub trusts.
    QProcess server;
    const QString ca = data.file(QStringLiteral("bench-ca.pem"));
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_file_server"),
                 {QString::number(downloadMib), ca});
    if (!server.waitForStarted(5000)) {
        std::fputs("bench_file_server did not start\n", stderr);
        co_return 1;
    }
    QByteArray ready;
    QElapsedTimer wait;
    wait.start();
    while (!ready.contains('\n') && wait.elapsed() < 30000) {
        if (!server.waitForReadyRead(30000 - int(wait.elapsed())))
            break;
        ready += server.readAllStandardOutput();
    }
    const QList<QByteArray> words = ready.trimmed().split(' ');
    if (words.size() != 4 || words[0] != "ready") {
        std::fprintf(stderr, "bench_file_server: %s\n", ready.constData());
        co_return 1;
    }
    Endpoints e = Endpoints::current();
    e.caCertificates += QSslCertificate::fromPath(ca);
    Endpoints::setCurrent(e);
    ReleaseFile file;
    file.name = QStringLiteral("bench.bin");
    file.url = QUrl(QStringLiteral("https://localhost:%1/file.bin").arg(QString::fromLatin1(words[1])));
    file.size = words[2].toLongLong();
    file.sha256 = QString::fromLatin1(words[3]);

    // The hub as it starts, shown, on the Apps tab; start-up initialises the data
    // directory itself.
    AppPaths::_resetForTests();
    co_await hubMain({});
    MainWindow& window = MainWindow::instance();
    co_await sleepMs(1500); // start-up work settles (the first refresh, the first paint)

    int rc = 0;
    for (int round = 0; round < rounds && rc == 0; ++round) {
        GapMeter idle;
        idle.start();
        co_await sleepMs(500);
        print("idle_gap_ms", idle.stopMs());

        bool failed = false;
        const double stall = co_await loadedRound(file, &failed);
        if (failed) {
            rc = 1;
            break;
        }
        print("stall_ms", stall);
        co_await sleepMs(200);

        for (HubTab tab : kTabs) {
            const double ms = switchTab(tab);
            print("tab_ms", ms);
            print(("tab_" + hubTabKey(tab).toStdString() + "_ms").c_str(), ms);
            co_await sleepMs(50);
        }
        for (int k = 0; k < 2; ++k) {
            const QString other = AppSettings::instance().locale() == QLatin1String("en") ? QStringLiteral("ru")
                                                                                          : QStringLiteral("en");
            QElapsedTimer t;
            t.start();
            AppSettings::instance().setLocale(other);
            window.repaint();
            print("language_ms", double(t.nsecsElapsed()) / 1e6);
            co_await sleepMs(100);
        }
    }
    window.hide();
    server.terminate();
    server.waitForFinished(5000);
    co_return rc;
}

QCoro::Task<> runAndQuit(int rounds, int downloadMib, int probeDelayMs) {
    int rc = 1;
    try {
        rc = co_await run(rounds, downloadMib, probeDelayMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ui: %s\n", e.what());
    }
    QCoreApplication::exit(rc);
}

} // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 4) {
        std::fputs("usage: bench_ui ROUNDS DOWNLOAD_MIB PROBE_DELAY_MS\n", stderr);
        return 2;
    }
    auto task = runAndQuit(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
    return app.exec();
}
