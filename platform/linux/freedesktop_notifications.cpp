/*
 * Sends notifications to the desktop's server over D-Bus and listens for clicks on them. notify
 * queues a request, _sendNext sends the head of the queue, and the asynchronous answer stores the
 * server's id and starts the next one. That id names the notification the next call replaces and
 * is what _onAction compares clicks with. available belongs before the first notify, since it
 * alone finds out whether the body needs escaping; until then the body goes out as written.
 */
#include "platform/linux/freedesktop_notifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

namespace orvik {
namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QString appName, QString iconPath, QObject* parent,
                                                   QDBusConnection bus)
    : QObject(parent), _bus(std::move(bus)), _appName(std::move(appName)), _iconPath(std::move(iconPath)) {
    // Bound to the service name: the bus delivers only signals sent by its current owner.
    _bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                 SLOT(_onAction(uint, QString)));
}

bool FreedesktopNotifications::available() {
    if (!_bus.isConnected())
        return false;
    QDBusConnectionInterface* bus = _bus.interface();
    if (!bus)
        return false;
    // A server that is not running still counts when the bus can start it on demand.
    if (!bus->isServiceRegistered(kService).value()) {
        const QDBusReply<QStringList> activatable = _bus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
        if (!activatable.isValid() || !activatable.value().contains(kService))
            return false;
    }
    // Whether the server reads markup in the body decides how the body is sent.
    const QDBusReply<QStringList> caps = _bus.call(
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities")), QDBus::Block,
        5000);
    // The call above blocks for up to 5 seconds; an error or timeout counts as no server and
    // leaves _markup as it was.
    if (!caps.isValid())
        return false;
    _markup = caps.value().contains(QStringLiteral("body-markup"));
    return true;
}

void FreedesktopNotifications::notify(const QString& title, const QString& body, const QString& actionLabel) {
    _queue.push_back({title, body, actionLabel});
    if (!_inFlight)
        _sendNext();
}

void FreedesktopNotifications::_sendNext() {
    if (_queue.empty())
        return;
    const Pending next = _queue.front();
    _queue.pop_front();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("orvik-hub"));
    const QString icon = _iconPath.isEmpty() ? QString() : QUrl::fromLocalFile(_iconPath).toString(QUrl::FullyEncoded);
    // The body is plain text: a server that reads markup would take '<' and '&' as tags.
    const QString text = _markup ? next.body.toHtmlEscaped() : next.body;
    // The first call carries id 0, which replaces nothing; -1 leaves the display time to the
    // server. Actions go as key and label pairs.
    call << _appName << _lastId << icon << next.title << text
         << QStringList{QStringLiteral("default"), next.actionLabel} << hints << int(-1);
    // One at a time: each replaces the previous one by the id its answer brings.
    _inFlight = true;
    // Being a child of this object, the watcher goes away with it, so the handler cannot run on a
    // destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        _inFlight = false;
        const QDBusPendingReply<uint> reply = *w;
        // A failed notification is dropped: the old id stays and the queue still moves on.
        if (!reply.isError()) {
            _lastId = reply.value();
            emit sent(_lastId);
        }
        _sendNext();
    });
}

void FreedesktopNotifications::_onAction(uint id, const QString& actionKey) {
    // Before the first accepted notification _lastId is 0, so without the zero test a signal with
    // id 0 would match.
    if (id == 0 || id != _lastId || actionKey != QLatin1String("default"))
        return;
    emit activated();
}

} // namespace orvik
