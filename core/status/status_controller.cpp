/*
 * Holds what the status view shows and runs the three actions that change it: refreshing the
 * server's data, checking the network from this device and sending the results. The actions are
 * coroutines that set a flag, emit `changed`, await, store the outcome and emit again.
 * `checkNetwork` fills `_results`, which `_send` reports when the user has agreed; `setSendReport`
 * can trigger the same send later. `_checkRun` ties a report's answer to its check.
 */
#include "core/status/status_controller.h"

#include "core/status/network_presence.h"
#include "core/status/probe_runner.h"
#include "core/status/status_platform.h"
#include "core/system/app_paths.h"
#include "core/system/errors.h"
#include "core/system/files.h"
#include "core/system/json.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace orvik {

namespace {

QString prefsFile() { return AppPaths::join(AppPaths::dataDir(), QStringLiteral("status_prefs.json")); }

// An unset directory shows up as a StateError from `dataDir`; other exceptions go on to the
// callers' own handlers.
bool dataDirSet() {
    try {
        AppPaths::dataDir();
        return true;
    } catch (const StateError&) {
        return false;
    }
}

// A failed list keeps what is held: it never fails the refresh.
QCoro::Task<QList<HistoryDay>> historyOr(StatusApi* api, QList<HistoryDay> held) {
    try {
        co_return co_await api->history();
    } catch (...) {
        co_return held;
    }
}

QCoro::Task<QList<Incident>> incidentsOr(StatusApi* api, QList<Incident> held) {
    try {
        co_return co_await api->incidents();
    } catch (...) {
        co_return held;
    }
}

// Takes the runner by value so the frame owns it while the probe runs. A runner that throws counts
// as an unreachable host and does not spoil the other probes.
QCoro::Task<bool> guardedProbe(std::function<QCoro::Task<bool>(Probe)> runner, Probe probe) {
    try {
        co_return co_await runner(std::move(probe));
    } catch (...) {
        co_return false;
    }
}

} // namespace

QString reportableVersion(const QString& text) {
    // [0-9], not \d: Qt's \d also matches other scripts' digits; and anchored with \z,
    // since "$" would accept a trailing newline.
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+")));
    // "1.2.3" is returned unchanged; "1.2" and "1.2.3-beta" both become "0.1.0".
    return rule.match(text).hasMatch() ? text : QStringLiteral("0.1.0");
}

StatusController& StatusController::instance() {
    static StatusController* c = new StatusController;
    return *c;
}

StatusController::StatusController()
    : clock([] { return QDateTime::currentDateTime(); }),
      hasNetwork(&defaultHasNetwork),
      probeRunner(&defaultProbeRunner),
      hubVersion(&StatusController::_defaultHubVersion),
      platform(statusReportPlatform()) {
    _loadPrefs();
}

QString StatusController::_defaultHubVersion() { return statusReportHubVersion(); }

StatusApi& StatusController::_api() {
    // Looked up late so that an `api` set after construction is used in place of the shared one.
    if (!api)
        api = &StatusApi::instance();
    return *api;
}

QCoro::Task<> StatusController::refresh(bool silent) {
    if (_refreshing)
        co_return;
    _refreshing = true;
    // A silent refresh still shows as busy while there is no snapshot to display.
    _busy = !(silent && _snapshot.has_value());
    emit changed();

    StatusApi* source = &_api();
    // The failure is noted in a flag because C++ does not allow `co_await` inside a catch block,
    // and the network test below needs one.
    bool failed = false;
    try {
        StatusSnapshot snap = co_await source->status();
        // Both start before either is awaited.
        auto historyTask = historyOr(source, _history);
        auto incidentsTask = incidentsOr(source, _incidents);
        QList<HistoryDay> history = co_await std::move(historyTask);
        QList<Incident> incidents = co_await std::move(incidentsTask);
        // Stored after all three answers are in, so no reader sees a new snapshot beside old
        // lists. When the snapshot request fails, the held data and `_updatedAt` stay as they
        // were.
        _snapshot = std::move(snap);
        _history = std::move(history);
        _incidents = std::move(incidents);
        _updatedAt = clock();
        _problem.reset();
    } catch (...) {
        failed = true;
    }
    if (failed) {
        bool online = false;
        try {
            online = co_await hasNetwork();
        } catch (...) {
            online = false;
        }
        _problem = online ? LoadProblem::unavailable : LoadProblem::offline;
    }
    _refreshing = false;
    _busy = false;
    emit changed();
}

QCoro::Task<> StatusController::checkNetwork() {
    if (_checking)
        co_return;
    _checking = true;
    // From here on, the answer to a report sent by an earlier check is ignored.
    ++_checkRun;
    _netError = false;
    _reportState = ReportState::none;
    _reported = false;
    emit changed();

    try {
        const QList<Probe> probes = co_await _api().probes();
        // Every probe at once, no limit; then wait for all.
        std::vector<QCoro::Task<bool>> running;
        running.reserve(probes.size());
        for (const auto& p : probes)
            running.push_back(guardedProbe(probeRunner, p));
        QList<NetResult> folded;
        // Maps a service id to its position in `folded`, which keeps the order of first
        // appearance. Probes A true, B true, A false give A false, B true.
        QHash<QString, qsizetype> at;
        for (qsizetype i = 0; i < probes.size(); ++i) {
            const bool ok = co_await std::move(running[size_t(i)]);
            const QString& id = probes[i].serviceId;
            const auto it = at.constFind(id);
            if (it == at.constEnd()) {
                at.insert(id, folded.size());
                folded.append(NetResult{id, ok});
            } else if (folded[*it].ok) {
                folded[*it].ok = ok;  // reachable only when every probe of the service is
            }
        }
        // Services past the tenth are probed but neither shown nor reported.
        _results = folded.mid(0, maxResults);
        if (_results.isEmpty())
            _netError = true;
    } catch (...) {
        _netError = true;
    }
    _checking = false;
    emit changed();

    if (_sendReport && !_results.isEmpty())
        co_await _send();
}

QCoro::Task<> StatusController::_send() {
    if (!_sendReport)
        co_return;
    // Set before sending and kept even on failure, so turning the setting off and on does not send
    // the same check twice.
    _reported = true;
    _reportState = ReportState::sending;
    emit changed();

    QString version;
    try {
        version = hubVersion ? hubVersion() : QString();
    } catch (...) {
        version.clear();
    }
    const QList<NetResult> results = _results;
    // The answer belongs to the check that sent it: a later check has its own state.
    const quint64 run = _checkRun;
    ReportState outcome = ReportState::failed;
    try {
        co_await _api().report(reportableVersion(version), platform, results);
        outcome = ReportState::sent;
    } catch (...) {
        outcome = ReportState::failed;
    }
    // If check 2 began while the report of check 1 was on its way, `run` is 1 and `_checkRun` is
    // 2, and the late outcome must not overwrite the newer state.
    if (run != _checkRun)
        co_return;
    _reportState = outcome;
    emit changed();
}

QCoro::Task<> StatusController::setSendReport(bool value) {
    if (value == _sendReport)
        co_return;
    _sendReport = value;
    _savePrefs();
    emit changed();
    // Covers a check that finished while reporting was off; its results are sent now.
    if (value && !_results.isEmpty() && !_reported)
        co_await _send();
}

void StatusController::_loadPrefs() {
    try {
        if (!dataDirSet())
            return;
        const auto bytes = readWholeFile(prefsFile(), kMaxSmallFileBytes);
        if (!bytes)
            return;
        const auto json = tryParseJson(*bytes);
        if (!json || !json->is_object())
            return;
        const auto it = json->find("sendReport");
        // Consent needs a real JSON `true`: the string "true", the number 1 or a missing key all
        // read as off.
        _sendReport = it != json->end() && it->is_boolean() && it->get<bool>();
    } catch (...) {
        _sendReport = false;
    }
}

// A failed write is ignored: the choice then holds for this run but is not remembered.
void StatusController::_savePrefs() {
    try {
        if (!dataDirSet())
            return;
        OrderedJson prefs = OrderedJson::object();
        prefs["sendReport"] = _sendReport;
        writeFileAtomic(prefsFile(), dumpCompact(prefs));
    } catch (...) {
    }
}

} // namespace orvik
