#pragma once

#include "core/admin/admin_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvik {

// The state behind the Server screen: figures and journal, reloaded every 30 seconds
// while started, and the owner actions, one at a time. Notifies after each visible change.
class ServerController : public QObject {
    Q_OBJECT
public:
    using Confirm = std::function<QCoro::Task<bool>()>;
    using ConfirmWithInfo = std::function<QCoro::Task<bool>(std::shared_ptr<const ServerInfo>)>;

    explicit ServerController(AdminApi& api = adminApiForApp(), QObject* parent = nullptr);

    std::chrono::milliseconds refreshInterval{std::chrono::seconds(30)};

    AdminApi& api() const { return *_api; }
    std::shared_ptr<const ServerInfo> server() const { return _server; }
    const QList<LogLine>& log() const { return _log; }
    const std::optional<QString>& error() const { return _error; }
    bool loading() const { return _loading; }
    const std::optional<QString>& busy() const { return _busy; }
    bool disposed() const { return _disposed; }

    // Load now, then every refreshInterval.
    void start();
    void stop();
    // No notification after this; loads return at once.
    void dispose();

    QCoro::Task<> load();
    // None: the action did not run (another in flight, declined, or no figures yet).
    QCoro::Task<std::optional<ActionOutcome>> restart(QString unit, Confirm confirm);
    QCoro::Task<std::optional<ActionOutcome>> changeIp(ConfirmWithInfo firstConfirm, ConfirmWithInfo secondConfirm);
    QCoro::Task<std::optional<ActionOutcome>> rknCheck();

    using Action = std::function<QCoro::Task<ActionResult>()>;
    QCoro::Task<std::optional<ActionOutcome>> _run(QString key, Action action);

signals:
    void changed();

private:
    void _notify();

    AdminApi* _api;
    std::shared_ptr<const ServerInfo> _server;
    QList<LogLine> _log;
    std::optional<QString> _error;
    bool _loading = false;
    std::optional<QString> _busy;
    std::unique_ptr<QTimer> _timer;
    bool _disposed = false;
};

} // namespace orvik
