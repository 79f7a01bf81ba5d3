// The network check against its slowest probe: twelve services, nine behind an HTTPS probe
// the simulator delays, two open TCP ports and a closed one; the check runs its probes at
// once, so it should last about as long as one delayed probe.
//   bench_netcheck ROUNDS DELAY_MS
// Prints one line per round: "check_ms=C slowest_ms=S".

#include "core/status/http_status_api.h"
#include "core/status/probe_runner.h"
#include "core/status/status_controller.h"
#include "core/system/endpoints.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/vendor_sim_process.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <cstdio>
#include <string>

using namespace orvik;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: bench_netcheck ROUNDS DELAY_MS\n", stderr);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int delayMs = std::atoi(argv[2]);
    test::TempDataDir data;
    test::VendorSimProcess sim(QStringLiteral("default"));
    if (!sim.ready()) {
        std::fprintf(stderr, "vendor-sim: %s\n", qPrintable(sim.failure()));
        return 1;
    }
    sim.loadDelayedProbes(delayMs);

    const Endpoints& e = Endpoints::current();
    HttpStatusApi api(QUrl(e.statusApiBase), e.vendorDomain);
    StatusController controller;
    controller.api = &api;
    const QList<Probe> listed = QCoro::waitFor(api.probes());
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(controller.checkNetwork());
        const qint64 check = clock.elapsed();
        clock.restart();
        QCoro::waitFor(defaultProbeRunner(listed.first()));
        const qint64 slowest = clock.elapsed();
        if (controller.results().size() != 10) {
            std::fprintf(stderr, "expected 10 results, got %d\n", int(controller.results().size()));
            return 1;
        }
        std::printf("check_ms=%lld slowest_ms=%lld\n", static_cast<long long>(check), static_cast<long long>(slowest));
        std::fflush(stdout);
    }
    return 0;
}
