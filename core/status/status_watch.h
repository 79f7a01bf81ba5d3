#pragma once

#include "core/status/status_api.h"
#include "core/status/status_models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvik {

// Watches the status API in the background: remembers the most serious open incident
// (tray line, navigation dot) and raises a toast when a service goes down or becomes
// unavailable from Russia, and again when that is over. Notifies after every poll.
class StatusWatch : public QObject {
    Q_OBJECT
public:
    static StatusWatch& instance();
    StatusWatch();

    // Cancels a running timer, polls now (not waited for), then polls on every tick.
    void start();
    // One pass; never fails.
    QCoro::Task<> poll();

    const std::optional<StatusSnapshot>& snapshot() const { return _snapshot; }
    const std::optional<Incident>& topIncident() const { return _topIncident; }
    // Empty without an open incident; else "Сбой: " / "Incident: " and the service's name.
    QString trayLine() const;

    // Shows a toast (title, body); set by the background.
    std::function<void(const QString& title, const QString& body)> onNotify;

    // Collaborators; tests replace them. The status API is StatusApi::instance() when null.
    StatusApi* api = nullptr;
    std::function<QDateTime()> clock;
    std::chrono::milliseconds interval{120000};
    // On the first successful pass, only incidents younger than this are announced.
    static constexpr std::chrono::minutes recentWindow{15};

signals:
    void changed();

private:
    std::optional<StatusSnapshot> _snapshot;
    std::optional<Incident> _topIncident;
    QSet<QString> _seen;
    QSet<QString> _announced;
    bool _first = true;
    std::unique_ptr<QTimer> _timer;
};

} // namespace orvik
