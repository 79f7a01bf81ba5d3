/*
 * Polls the status service on a timer and turns the differences between polls into toasts. start()
 * runs one poll at once and arms the timer; a successful poll replaces the snapshot, picks the top
 * incident and compares the active ids with _seen and _announced. Those two sets carry the memory
 * from one poll to the next: the first prevents repeated toasts, the second marks which incidents
 * are owed an end message.
 */
#include "core/status/status_watch.h"

#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/status/status_texts.h"

#include <QPointer>

namespace orvik {

StatusWatch& StatusWatch::instance() {
    // Allocated once and never deleted, so no destructor runs during static teardown at exit.
    static StatusWatch* w = new StatusWatch;
    return *w;
}

StatusWatch::StatusWatch() : clock([] { return QDateTime::currentDateTime(); }) {}

void StatusWatch::start() {
    // Dropping the old timer first keeps a repeated start() from leaving two timers running.
    _timer.reset();
    poll();  // not waited for; the task runs on by itself
    _timer = std::make_unique<QTimer>();
    _timer->setInterval(interval);
    connect(_timer.get(), &QTimer::timeout, this, [this] { poll(); });
    _timer->start();
}

QCoro::Task<> StatusWatch::poll() {
    // The object may be destroyed while the coroutine is suspended, so members may be touched
    // after co_await only once this pointer has been checked.
    QPointer<StatusWatch> self(this);
    if (!api)
        api = &StatusApi::instance();
    std::optional<StatusSnapshot> fetched;
    try {
        fetched = co_await api->status();
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!fetched) {
        // Silent: the last snapshot and incident stay on the tray line.
        emit changed();
        co_return;
    }

    _snapshot = std::move(fetched);
    const StatusSnapshot& snap = *_snapshot;
    const QDateTime now = clock();
    const QList<Incident> sorted = outagesFirst(snap.active);
    _topIncident = sorted.isEmpty() ? std::nullopt : std::optional<Incident>(sorted.first());

    const bool notify = AppSettings::instance().notifyIncidents();
    const bool english = AppSettings::instance().locale() == QLatin1String("en");
    const qint64 window = std::chrono::milliseconds(recentWindow).count();

    QSet<QString> open;
    for (const auto& i : snap.active) {
        open.insert(i.id);
        if (_seen.contains(i.id))
            continue;
        // Marked before the filters below, so an incident skipped now is not announced by a later
        // poll either.
        _seen.insert(i.id);
        // At start-up only a fresh outage is news; later every new one is.
        const bool recent = !_first || i.startedAt.msecsTo(now) < window;
        if (!notify || !recent)
            continue;
        if (!isOutage(i.kind))
            continue;
        _announced.insert(i.id);
        const QString name = serviceName(&snap, i.serviceId);
        if (onNotify) {
            QString body;
            if (i.kind == SvcState::down)
                body = english ? name + QStringLiteral(" is down. We already know about it.")
                               : name + QStringLiteral(" не работает. Мы уже знаем о сбое.");
            else
                body = english ? name + QStringLiteral(" is unavailable from Russia. We already know about it.")
                               : name + QStringLiteral(" недоступен из России. Мы уже знаем о сбое.");
            onNotify(QStringLiteral("Orvik Hub"), body);
        }
    }
    // Iterates over a copy, because the loop removes entries from _announced.
    const QSet<QString> announced = _announced;
    for (const auto& id : announced) {
        if (open.contains(id))
            continue;
        _announced.remove(id);
        if (notify && onNotify)
            onNotify(QStringLiteral("Orvik Hub"),
                     english ? QStringLiteral("The service is working again.") : QStringLiteral("Сервис снова работает."));
    }
    // Reached only after a successful fetch, so failed polls at start-up leave the freshness rule
    // in force.
    _first = false;
    emit changed();
}

QString StatusWatch::trayLine() const {
    if (!_topIncident)
        return {};
    const QString name = serviceName(_snapshot ? &*_snapshot : nullptr, _topIncident->serviceId);
    return orvik::tr(QStringLiteral("Сбой: ") + name, QStringLiteral("Incident: ") + name);
}

} // namespace orvik
