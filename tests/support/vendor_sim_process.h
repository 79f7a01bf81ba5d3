#pragma once

#include "core/system/endpoints.h"
#include "core/system/json.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace orvik::test {

// The vendor simulator as a child process of one test. While it runs, the hub's endpoints
// are the ones of the vendor file it wrote, applied the way a dev build applies
// ORVIK_HUB_VENDOR; the endpoints in force before come back when it is destroyed, and the
// child is stopped by its process id.
class VendorSimProcess {
public:
    // The simulator's program in this build; empty when the build has none.
    static QString program();

    // `extraArguments` go to the simulator's command line as they are (e.g. --installers DIR).
    explicit VendorSimProcess(const QString& scenario = QStringLiteral("default"),
                              const QStringList& extraArguments = {});
    ~VendorSimProcess();
    VendorSimProcess(const VendorSimProcess&) = delete;
    VendorSimProcess& operator=(const VendorSimProcess&) = delete;

    // Running, with its endpoints in force.
    bool ready() const { return !_failure; }
    // Why it is not ready (the child's standard error included when it has any).
    QString failure() const { return _failure.value_or(QString()); }
    quint16 port() const { return _port; }
    // The ORVIK_HUB_VENDOR file the simulator wrote (for a hub started as a process).
    QString vendorFile() const { return _dir.filePath(QStringLiteral("vendor.json")); }
    // "https://localhost:PORT/" + pathAndQuery.
    QUrl url(const QString& pathAndQuery) const;

    // The control API under "/__sim/". Each call waits for the answer; an answer other than
    // 200 throws std::runtime_error with the simulator's reason.
    QByteArray control(const QByteArray& verb, const QString& path, const QByteArray& body = {});
    Json state();                                          // GET /__sim/
    void switchScenario(const QString& name);              // a built-in name or a file
    void loadScenario(const Json& scenario);               // a scenario document ("extends" allowed)
    void setFault(const QString& endpoint, Json fault);    // fault: {"kind": ..., "delayMs", "times", ...}
    void clearFaults();
    // Twelve services "svc-1"…"svc-12": nine behind the HTTPS probe port, answered after
    // `delayMs`, two on the open TCP port and "svc-10" on a closed one.
    void loadDelayedProbes(int delayMs);
    Json requests(const QString& endpoint = {});           // the request log, oldest first
    void clearRequests();
    QByteArray reportsRaw();                               // GET /__sim/reports, the bytes as sent

private:
    Endpoints _saved = Endpoints::current();
    QTemporaryDir _dir;
    QProcess _process;
    quint16 _port = 0;
    std::optional<QString> _failure;
    QNetworkAccessManager _client;
};

} // namespace orvik::test
