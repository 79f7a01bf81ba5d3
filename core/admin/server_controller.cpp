/*
 * Keeps the server figures and journal current and runs the owner's actions against the admin API.
 * A load sends two requests side by side and publishes their results together or records an error.
 * An action passes its checks and dialogs, then goes through _run(), which holds the busy mark,
 * turns exceptions into an outcome and reloads the figures. Because a listener or a dialog may
 * destroy the controller while a coroutine is suspended, the coroutines keep a QPointer to it and
 * take the API pointer into a local.
 */
#include "core/admin/server_controller.h"

#include "core/admin/admin_failure.h"
#include "core/l10n/l10n.h"

#include <QPointer>

#include <exception>

namespace orvik {
namespace {

// Which of the two parallel requests failed first.
struct Failures {
    // Holds the earliest failure in time, whichever request it came from; later ones are dropped.
    std::exception_ptr first;
    void note(std::exception_ptr e) {
        if (!first)
            first = std::move(e);
    }
};

// Turns a throwing task into an optional, so that a failure of one request does not leave load()
// before the other has finished. The shared_ptr is taken by value and lives in the coroutine
// frame.
template <typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::shared_ptr<Failures> failures) {
    try {
        T value = co_await std::move(task);
        co_return std::move(value);
    } catch (...) {
        failures->note(std::current_exception());
        co_return std::nullopt;
    }
}

QString loadErrorText(std::exception_ptr e) {
    // Rethrowing is the way to sort an exception_ptr by type: an ApiFailure supplies its own text,
    // anything else gets the general one.
    try {
        std::rethrow_exception(e);
    } catch (const ApiFailure& f) {
        return f.message();
    } catch (...) {
        return orvik::tr("Не удалось получить данные сервера.", "Could not get the server data.");
    }
}

QCoro::Task<ActionResult> callRestart(AdminApi* api, QString unit) { return api->restart(std::move(unit)); }
QCoro::Task<ActionResult> callChangeIp(AdminApi* api, std::int64_t amount) { return api->changeIp(amount); }

} // namespace

ServerController::ServerController(AdminApi& api, QObject* parent) : QObject(parent), _api(&api) {}

void ServerController::_notify() {
    if (!_disposed)
        emit changed();
}

void ServerController::start() {
    load();
    // A second start() replaces the timer, and the old one stops as it is destroyed. The interval
    // is read here, so a later change of refreshInterval waits for the next start().
    _timer = std::make_unique<QTimer>();
    _timer->setInterval(refreshInterval);
    connect(_timer.get(), &QTimer::timeout, this, [this] { load(); });
    _timer->start();
}

void ServerController::stop() { _timer.reset(); }

void ServerController::dispose() {
    _disposed = true;
    stop();
    disconnect(this, &ServerController::changed, nullptr, nullptr);
}

QCoro::Task<> ServerController::load() {
    // A timer tick that arrives during a slow load is dropped, not queued.
    if (_loading || _disposed)
        co_return;
    // Anything from here on may notify (this, or the session ending inside token()) and a
    // listener may destroy this controller: what the load needs is taken first.
    AdminApi* const api = _api;
    QPointer<ServerController> self(this);
    _loading = true;
    _notify();
    if (!self)
        co_return;
    auto failures = std::make_shared<Failures>();
    // QCoro tasks begin when called, so both requests are under way before the first co_await.
    auto serverTask = settle(api->server(), failures);
    auto logTask = settle(api->log(), failures);
    auto server = co_await std::move(serverTask);
    auto log = co_await std::move(logTask);
    if (!self)
        co_return;
    // Both or neither: if the journal fails, freshly fetched figures are discarded too and the
    // previous pair stays beside the error. A new ServerInfo object is made so that a changeIp()
    // still holding the old one keeps its price.
    if (server && log) {
        _server = std::make_shared<const ServerInfo>(std::move(*server));
        _log = std::move(*log);
        _error.reset();
    } else {
        _error = loadErrorText(failures->first);
    }
    _loading = false;
    _notify();
}

// The key and the action are taken by value because they must outlive the suspensions below.
QCoro::Task<std::optional<ActionOutcome>> ServerController::_run(QString key, Action action) {
    if (_busy)
        co_return std::nullopt;
    _busy = key;
    _notify();
    QPointer<ServerController> self(this);
    ActionOutcome outcome;
    try {
        // Called inside the try, so an action that throws before its first suspension also ends as
        // a failed outcome.
        QCoro::Task<ActionResult> running = action();
        const ActionResult result = co_await std::move(running);
        outcome = {result.ok, orvik::tr(result.message)};
    } catch (const AdminFailure& f) {
        outcome = {false, f.message()};
    } catch (...) {
        outcome = {false, orvik::tr("Действие не удалось выполнить.", "The action failed.")};
    }
    if (!self)
        co_return outcome;
    // The mark is cleared before the reload, so another action may begin while the figures are
    // being fetched. Nothing of this object is used after that await, hence no further check of
    // self.
    _busy.reset();
    _notify();
    QCoro::Task<> reload = load();
    co_await std::move(reload);
    co_return outcome;
}

QCoro::Task<std::optional<ActionOutcome>> ServerController::restart(QString unit, Confirm confirm) {
    // Avoids asking while another action runs. _run() tests again, since one may have started
    // while the dialog was open.
    if (_busy)
        co_return std::nullopt;
    QPointer<ServerController> self(this);
    QCoro::Task<bool> asking = confirm();
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return std::nullopt;
    AdminApi* api = _api;
    // Named values, not temporaries, around each co_await (g++ 12 mishandles temporaries there).
    QString key = QStringLiteral("restart:") + unit;
    Action action = [api, unit] { return callRestart(api, unit); };
    QCoro::Task<std::optional<ActionOutcome>> running = _run(std::move(key), std::move(action));
    std::optional<ActionOutcome> outcome = co_await std::move(running);
    co_return outcome;
}

QCoro::Task<std::optional<ActionOutcome>> ServerController::changeIp(ConfirmWithInfo firstConfirm,
                                                                     ConfirmWithInfo secondConfirm) {
    // The price the owner sees in both dialogs is the one sent, even if a reload
    // replaces the figures meanwhile.
    const std::shared_ptr<const ServerInfo> seen = _server;
    if (!seen || _busy)
        co_return std::nullopt;
    QPointer<ServerController> self(this);
    QCoro::Task<bool> first = firstConfirm(seen);
    const bool yes1 = co_await std::move(first);
    if (!yes1 || !self)
        co_return std::nullopt;
    QCoro::Task<bool> second = secondConfirm(seen);
    const bool yes2 = co_await std::move(second);
    if (!yes2 || !self)
        co_return std::nullopt;
    AdminApi* api = _api;
    // Read from the held figures, not from _server: if the dialogs showed 150 and a reload brought
    // 200 meanwhile, 150 is sent.
    const std::int64_t amount = seen->ipChangePriceRub;
    Action action = [api, amount] { return callChangeIp(api, amount); };
    QCoro::Task<std::optional<ActionOutcome>> running = _run(QStringLiteral("change-ip"), std::move(action));
    std::optional<ActionOutcome> outcome = co_await std::move(running);
    co_return outcome;
}

QCoro::Task<std::optional<ActionOutcome>> ServerController::rknCheck() {
    AdminApi* api = _api;
    return _run(QStringLiteral("rkn-check"), [api] { return api->rknCheck(); });
}

} // namespace orvik
