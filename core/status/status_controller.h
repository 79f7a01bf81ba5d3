#pragma once

#include "core/status/status_api.h"
#include "core/status/status_models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace orvik {

enum class LoadProblem { offline, unavailable };
enum class ReportState { none, sending, sent, failed };

// The state behind the Status tab: the last good status data, why a refresh failed, the
// network check from this device and its anonymous report. Notifies after each visible change.
class StatusController : public QObject {
    Q_OBJECT
public:
    static StatusController& instance();

    // Loads "status_prefs.json" (when the data directory is set). Tests make their own.
    StatusController();

    // Reloads snapshot, history and incidents; a call while one runs is dropped.
    QCoro::Task<> refresh(bool silent = false);
    // Runs every probe at once, then sends the report when reporting is on.
    QCoro::Task<> checkNetwork();
    // Changes and persists the reporting choice; switching it on may send the report.
    QCoro::Task<> setSendReport(bool value);

    const std::optional<StatusSnapshot>& snapshot() const { return _snapshot; }
    const QList<HistoryDay>& history() const { return _history; }
    const QList<Incident>& incidents() const { return _incidents; }
    const std::optional<QDateTime>& updatedAt() const { return _updatedAt; }
    bool busy() const { return _busy; }
    std::optional<LoadProblem> problem() const { return _problem; }
    bool refreshing() const { return _refreshing; }
    bool checking() const { return _checking; }
    bool netError() const { return _netError; }
    const QList<NetResult>& results() const { return _results; }
    ReportState reportState() const { return _reportState; }
    bool reported() const { return _reported; }
    bool sendReport() const { return _sendReport; }

    static constexpr int maxResults = 10;

    // Collaborators; tests replace them. The status API is StatusApi::instance() when null
    // at first use. A replacement returning a task must not itself be a capturing coroutine
    // lambda (its captures die before the task ends): call a coroutine function instead.
    StatusApi* api = nullptr;
    std::function<QDateTime()> clock;
    std::function<QCoro::Task<bool>()> hasNetwork;
    std::function<QCoro::Task<bool>(Probe)> probeRunner;
    std::function<QString()> hubVersion;
    QString platform;

signals:
    void changed();

private:
    StatusApi& _api();
    QCoro::Task<> _send();
    void _loadPrefs();
    void _savePrefs();
    static QString _defaultHubVersion();

    std::optional<StatusSnapshot> _snapshot;
    QList<HistoryDay> _history;
    QList<Incident> _incidents;
    std::optional<QDateTime> _updatedAt;
    bool _busy = false;
    std::optional<LoadProblem> _problem;
    bool _refreshing = false;
    bool _checking = false;
    bool _netError = false;
    QList<NetResult> _results;
    ReportState _reportState = ReportState::none;
    bool _reported = false;
    quint64 _checkRun = 0; // which check the results and the report state belong to
    bool _sendReport = false;
};

// The version text the report may carry: x.y.z digits only, else "0.1.0".
QString reportableVersion(const QString& text);

} // namespace orvik
