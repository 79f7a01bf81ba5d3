// vendor-sim: a local stand-in for the vendor's services (see --help).
#include "faults.h"
#include "scenario.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace {

// At file scope because a signal handler gets no pointer to its own data. Index 0 is the end main
// watches, index 1 the end onSignal writes to; both are -1 until main opens the pipe.
int signalPipe[2] = {-1, -1};

// A signal can interrupt the program anywhere, even inside an allocation, so Qt must not be called
// here. write is on the short list of functions allowed in a handler; the quitting itself happens
// later in the event loop.
void onSignal(int) {
    const char c = 1;
    // The value of the byte doesn't matter, only that the pipe becomes readable. The result is
    // taken just to quiet the compiler, as nothing useful could be done about a failure here.
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

QString helpText() {
    QString t = QStringLiteral(
        "Usage: vendor-sim [--scenario NAME|FILE] [--port N] --vendor-file PATH [--token-prefix P]\n"
        "                  [--installers DIR] [--verbose]\n"
        "\n"
        "A local HTTPS stand-in for the vendor's services, on 127.0.0.1. At start it makes a CA and a\n"
        "certificate for localhost/127.0.0.1/::1, an Ed25519 catalog key (key id \"dev-local\") and an\n"
        "ID-token key, writes the vendor file for ORVIK_HUB_VENDOR, prints \"ready PORT\" on standard\n"
        "output and serves until SIGTERM or SIGINT.\n"
        "\n"
        "Options:\n"
        "  --scenario NAME|FILE  a built-in scenario (below) or a JSON file (default: default)\n"
        "  --port N              the HTTPS port (default: 0, the system picks a free one)\n"
        "  --vendor-file PATH    where to write the vendor file (required)\n"
        "  --token-prefix P      prefix of owner session tokens (default: ohs)\n"
        "  --installers DIR      serve real stand-in Inno Setup installers made from DIR's\n"
        "                        standin_setup.exe, standin_app.exe and standin_uninstaller.exe\n"
        "                        (the build's standin/ folder) as the catalog's Windows files: one\n"
        "                        per product, with the product's appId, name, version and exe, their\n"
        "                        real sizes and SHA-256; windows.standinExit N makes one exit with N\n"
        "  --verbose             one line per request on standard error\n"
        "  --help                this text\n"
        "\n"
        "Served under https://localhost:PORT/:\n"
        "  api/v1/status, history?days=30, incidents?limit=20, probes, POST reports (204)\n"
        "  api/v1/admin/server, admin/log?limit=50, POST admin/actions (restart, change-ip, rkn-check),\n"
        "    POST auth/orvikid, POST auth/logout; errors are {\"error\":{\"code\",\"message\"}} with the codes\n"
        "    UNAUTHORIZED 401, NOT_OWNER 403, CONFIRM_REQUIRED 409, RATE_LIMITED 429, BAD_REQUEST 400,\n"
        "    ACTION_FAILED 402 (too little balance)\n"
        "  downloads/catalog.json, downloads/catalog.json.sig, downloads/files/NAME (generated installers)\n"
        "  oidc/auth (sign-in page: \"Sign in as owner\", \"Sign in as someone else\", \"Deny\"),\n"
        "    oidc/token, oidc/.well-known/openid-configuration, oidc/jwks; client id \"orvikhub\",\n"
        "    redirect URI http://127.0.0.1:PORT/callback, PKCE S256 only\n"
        "  Probe targets on ports of their own: a plain TCP port, an HTTPS port, and a closed port.\n"
        "\n"
        "Control API (JSON) under https://localhost:PORT/__sim/:\n"
        "  GET  /__sim/                      state: scenario, faults, ports, lists of names\n"
        "  GET  /__sim/scenario              the scenario in force\n"
        "  POST /__sim/scenario              {\"name\": NAME|FILE} or {\"scenario\": {...}, \"name\": N}\n"
        "  GET  /__sim/faults                the faults in force\n"
        "  POST /__sim/faults                {\"endpoint\": E, \"kind\": K, \"status\", \"code\", \"message\",\n"
        "                                     \"delayMs\", \"times\"} (times: hits before it clears itself)\n"
        "  DELETE /__sim/faults[/E]          clear every fault, or the one of endpoint E\n"
        "  GET|DELETE /__sim/requests        log of requests (connection, method, path, headers, body, status);\n"
        "                                     ?since=SEQ&endpoint=E filter it\n"
        "  GET|DELETE /__sim/reports         the network reports received\n"
        "  GET|DELETE /__sim/oidc            sign-in log: auth requests, decisions, token exchanges\n"
        "                                     (\"pkceMatched\": did the verifier match the challenge)\n"
        "  GET  /__sim/sessions              owner sessions; POST /__sim/sessions/expire ends them all\n"
        "\n"
        "Scenario keys (times are relative to now; values under services are served as written):\n"
        "  name, summary, extends (NAME or FILE: a JSON merge patch over it), statusService up|down,\n"
        "  overall (overrides the computed one), services [{id, name{ru,en}, server, russia, latencyMs}],\n"
        "  incidents [{id, serviceId, kind, startedMinutesAgo, endedMinutesAgo}],\n"
        "  history {default, days [{daysAgo, worst}]},\n"
        "  probes [{serviceId, kind https|tcp, target https|tcp|closed|api, path, host}],\n"
        "  catalog {keyId, format, issuedAt, products [... installer/apk {name, size}]},\n"
        "  accounts {owner, other: {subject, name}}, oidc {auto: \"\"|owner|other|deny},\n"
        "  delaysMs {restart, change-ip, rkn-check}, owner {sessionTtlSec, ipChangeCooldownSec,\n"
        "  server {ip, ipChangedMinutesAgo, uptimeSec, cpuPct, memPct, diskPct, balanceRub,\n"
        "  ipChangePriceRub, units [{unit, name, state, sinceMinutesAgo, restartFails}]},\n"
        "  log [{minutesAgo, source, level, text}]}\n"
        "\n"
        "Scenarios:\n");
    // The lists below come from the same functions that supply the names to the program, so a new
    // scenario, endpoint or fault kind shows up in the help by itself. The width -16 pads on the
    // right: "status" gets 10 spaces, and a longer name would push its text along instead of being
    // cut.
    for (const QString& s : vendorsim::Scenario::builtIn())
        t += QStringLiteral("  %1%2\n").arg(s, -16).arg(vendorsim::Scenario::summary(s));
    t += QStringLiteral("\nFault endpoints:\n");
    for (const QString& e : vendorsim::FaultTable::endpoints())
        t += QStringLiteral("  %1%2\n").arg(e, -16).arg(vendorsim::FaultTable::describeEndpoint(e));
    t += QStringLiteral("\nFault kinds (\"delayMs\" on any kind waits first; \"hang\", \"delay\", \"truncate\",\n"
                        "\"stall\" and \"oversize\" still carry the request out, \"status\" and \"not-json\" do not):\n");
    for (const QString& k : vendorsim::FaultTable::kinds())
        t += QStringLiteral("  %1%2\n").arg(k, -16).arg(vendorsim::FaultTable::describeKind(k));
    return t;
}

// Returns the exit code so that a caller can write "return usage(...)". 2 stands for a bad command
// line, while failures during startup end with 1.
int usage(const char* why) {
    std::fprintf(stderr, "vendor-sim: %s (see --help)\n", why);
    return 2;
}

} // namespace

// The order matters: arguments first, then the pipe, then the signal handlers that write to it,
// then the simulator, and the ready line only once it is serving.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vendorsim::Options options;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // Moves i on to the value, so the loop doesn't take it for an option. For "--port 8443" at
        // i = 1 it returns args[2] and leaves i at 2, and the loop goes on at 3. The next argument
        // is taken whatever it looks like: "--scenario --verbose" names a scenario "--verbose".
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        // Answers at once, so --help works without the otherwise required --vendor-file. Arguments
        // before it have been checked by then, and a bad one there ends the program first.
        if (a == "--help" || a == "-h") {
            std::fputs(qPrintable(helpText()), stdout);
            return 0;
        } else if (a == "--verbose") {
            options.verbose = true;
        } else if (a == "--scenario" || a == "--vendor-file" || a == "--port" || a == "--token-prefix" ||
                   a == "--installers") {
            const auto v = value();
            // The temporary string behind qPrintable lives until the end of the full expression,
            // which is long enough because usage prints before it returns.
            if (!v)
                return usage(qPrintable(a + " needs a value"));
            if (a == "--scenario")
                options.scenario = *v;
            else if (a == "--vendor-file")
                options.vendorFile = *v;
            else if (a == "--token-prefix")
                options.tokenPrefix = *v;
            else if (a == "--installers")
                options.installers = *v;
            else {
                // Only --port can get here, as the outer condition admits five names and the other
                // four are handled above. A new option with a value must be added in both places,
                // or its value would be parsed as a port.
                bool ok = false;
                const uint port = v->toUInt(&ok);
                // toUInt fails on text and on negative numbers. The upper bound must be checked
                // before the cast, since 65536 as a quint16 would wrap to 0, which asks the system
                // for a free port.
                if (!ok || port > 65535)
                    return usage("--port needs a number from 0 to 65535");
                options.port = quint16(port);
            }
        } else {
            return usage(qPrintable("unknown argument " + a));
        }
    }
    if (options.vendorFile.isEmpty())
        return usage("--vendor-file PATH is required");

    // Opened before the handlers are installed, so onSignal has a valid descriptor from its first
    // call.
    if (::pipe(signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    // Brings the signal back into normal program flow. A signal that arrives while the simulator
    // is still starting isn't lost: its byte waits in the pipe and ends the event loop as soon as
    // that begins.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction sa;
    // Clears sa_flags too, which would otherwise hold whatever was on the stack.
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A client may close its connection while an answer is being written. By default that write
    // could kill the whole process; with the signal ignored it just returns an error.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared after app and the notifier, so it is destroyed before them, while the application
    // object still exists.
    vendorsim::Simulator sim(options);
    try {
        sim.start();
    } catch (const std::exception& e) {
        // A failed start leaves standard output without a ready line, so whoever waits for that
        // line must also watch for the process ending.
        std::fprintf(stderr, "vendor-sim: %s\n", e.what());
        return 1;
    }
    // Prints the port the simulator reports and not options.port, which is 0 when the system picks
    // one.
    std::printf("ready %u\n", unsigned(sim.port()));
    // Standard output into a pipe is buffered in blocks, and exec below doesn't return until
    // shutdown. Without the flush, a program waiting for the ready line would not see it.
    std::fflush(stdout);
    return app.exec();
}
