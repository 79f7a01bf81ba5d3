/*
 * Runs the vendor simulator as a child process and points the program's endpoints at it for the
 * lifetime of the object. The constructor starts it, waits for the line that names its port, then
 * merges the vendor file it wrote into the built-in endpoints. After that the test steers it
 * through control, an HTTP call under __sim/ on the same port, on which the scenario, fault and
 * request-log methods are built. A failed start is recorded in _failure instead of thrown, so a
 * test should check for it before going on.
 */
#include "tests/support/vendor_sim_process.h"

#include "core/system/files.h"
#include "core/system/http.h"
#include "tests/support/await.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QUrlQuery>

#include <chrono>
#include <stdexcept>

namespace orvik::test {

using namespace std::chrono_literals;

QString VendorSimProcess::program() {
#ifdef ORVIK_VENDOR_SIM_PATH
    return QStringLiteral(ORVIK_VENDOR_SIM_PATH);
#else
    return {};
#endif
}

VendorSimProcess::VendorSimProcess(const QString& scenario, const QStringList& extraArguments) {
    const QString path = program();
    if (path.isEmpty() || !QFile::exists(path)) {
        _failure = QStringLiteral("no vendor simulator in this build");
        return;
    }
#ifndef ORVIK_DEV
    Q_UNUSED(scenario);
    Q_UNUSED(extraArguments);
    _failure = QStringLiteral("only dev builds read the simulator's vendor file");
#else
    const QString vendorFile = _dir.filePath(QStringLiteral("vendor.json"));
    _process.setProgram(path);
    // Port 0 leaves the choice to the simulator, which is why its port must be read back from its
    // output.
    _process.setArguments(QStringList{"--scenario", scenario, "--port", "0", "--vendor-file", vendorFile} +
                          extraArguments);
    _process.start();
    if (!_process.waitForStarted(10000)) {
        _failure = QStringLiteral("cannot start %1: %2").arg(path, _process.errorString());
        return;
    }
    // Blocking reads of the child's pipe: nothing of the test needs the event loop yet.
    QByteArray out;
    // One deadline covers all reads together, since the line may arrive in pieces; each wait gets
    // only the time still left of the 20 s.
    const QDeadlineTimer deadline(20s);
    while (!out.contains('\n') && !deadline.hasExpired() &&
           _process.waitForReadyRead(int(deadline.remainingTime())))
        out += _process.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n'));
    bool numeric = false;
    // "ready 40123" gives 40123 from the seventh character on. Other text, zero and numbers over
    // 65535 count as a failed start.
    const uint port = line.startsWith("ready ") ? line.mid(6).toUInt(&numeric) : 0;
    if (!numeric || port == 0 || port > 65535) {
        _failure = QStringLiteral("no \"ready PORT\" line from the simulator: %1 %2")
                       .arg(QString::fromUtf8(out), QString::fromUtf8(_process.readAllStandardError()));
        return;
    }
    _port = quint16(port);

    const auto text = readWholeFile(vendorFile);
    if (!text) {
        _failure = QStringLiteral("the simulator wrote no vendor file at ") + vendorFile;
        return;
    }
    // Works on a copy of the built-in endpoints and puts it in force only after the merge
    // succeeds, so a rejected file leaves the current endpoints as they were.
    Endpoints e = Endpoints::builtIn();
    if (auto error = Endpoints::mergeVendorFile(e, *text)) {
        _failure = *error;
        return;
    }
    Endpoints::setCurrent(e);
#endif
}

// Puts the saved endpoints back first, whether or not the child ever ran. A running child gets 5 s
// to end by itself and is then killed, so that none outlives the test.
VendorSimProcess::~VendorSimProcess() {
    Endpoints::setCurrent(_saved);
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();  // SIGTERM to this child's process id: it ends cleanly on it
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(2000);
    }
}

QUrl VendorSimProcess::url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("https://localhost:%1/").arg(_port)).resolved(QUrl(pathAndQuery));
}

// Sends one command and blocks in a nested event loop until the answer, for at most 10 s. Any
// status but 200 throws, with verb, path, status and body in the message, so callers need not
// check the result.
QByteArray VendorSimProcess::control(const QByteArray& verb, const QString& path, const QByteArray& body) {
    if (!ready())
        throw std::runtime_error("the simulator is not running: " + failure().toStdString());
    QNetworkRequest request = vendorRequest(url(QStringLiteral("__sim/") + path));
    if (!body.isEmpty())
        request.setRawHeader("content-type", "application/json");
    const HttpResponse r = await(httpExchange(_client, request, verb, body, 10s));
    if (!r.answered() || r.status != 200)
        throw std::runtime_error(QStringLiteral("%1 /__sim/%2: %3 %4 %5")
                                     .arg(QString::fromLatin1(verb), path)
                                     .arg(r.status)
                                     .arg(r.errorText, QString::fromUtf8(r.body))
                                     .toStdString());
    return r.body;
}

Json VendorSimProcess::state() { return parseJson(control("GET", {})); }

void VendorSimProcess::switchScenario(const QString& name) {
    control("POST", QStringLiteral("scenario"), QByteArray::fromStdString(Json{{"name", name.toStdString()}}.dump()));
}

void VendorSimProcess::loadScenario(const Json& scenario) {
    control("POST", QStringLiteral("scenario"), QByteArray::fromStdString(Json{{"scenario", scenario}}.dump()));
}

// The endpoint argument overwrites any "endpoint" key already in fault.
void VendorSimProcess::setFault(const QString& endpoint, Json fault) {
    fault["endpoint"] = endpoint.toStdString();
    control("POST", QStringLiteral("faults"), QByteArray::fromStdString(fault.dump()));
}

void VendorSimProcess::clearFaults() { control("DELETE", QStringLiteral("faults")); }

// Builds twelve probes on top of the default scenario: svc-1 to svc-9 use https with paths /p1 to
// /p9, svc-10 is a tcp probe of the "closed" target, svc-11 and svc-12 are tcp probes of "tcp".
// The delay is set on the https probes alone, so the three tcp ones are not slowed by it.
void VendorSimProcess::loadDelayedProbes(int delayMs) {
    Json probes = Json::array();
    for (int k = 1; k <= 12; ++k) {
        const std::string id = "svc-" + std::to_string(k);
        if (k <= 9)
            probes.push_back({{"serviceId", id}, {"kind", "https"}, {"target", "https"}, {"path", "/p" + std::to_string(k)}});
        else
            probes.push_back({{"serviceId", id}, {"kind", "tcp"}, {"target", k == 10 ? "closed" : "tcp"}});
    }
    loadScenario(Json{{"extends", "default"}, {"name", "delayed-probes"}, {"probes", probes}});
    setFault(QStringLiteral("probe-https"), Json{{"kind", "delay"}, {"delayMs", delayMs}});
}

Json VendorSimProcess::requests(const QString& endpoint) {
    QString path = QStringLiteral("requests");
    // An empty endpoint sends no filter at all; otherwise QUrlQuery encodes the name for the query
    // string.
    if (!endpoint.isEmpty()) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("endpoint"), endpoint);
        path += QLatin1Char('?') + q.toString(QUrl::FullyEncoded);
    }
    return parseJson(control("GET", path)).at("requests");
}

void VendorSimProcess::clearRequests() { control("DELETE", QStringLiteral("requests")); }

// Returns the body unparsed, so a test can look at the exact bytes.
QByteArray VendorSimProcess::reportsRaw() { return control("GET", QStringLiteral("reports")); }

} // namespace orvik::test
