/*
 * Gives tests plain blocking-style functions over D-Bus: each one builds a message, passes it
 * through call(), and unpacks the reply. control() addresses the fake desktop, while the item and
 * menu functions talk straight to a tray item. Such an item is named by a "service/path" string,
 * normally one taken from items(), which service() and path() split again on each use. The menu
 * functions first read the item's Menu property to learn where its menu object lives.
 */
#pragma once

// What tests ask of the private desktop (with_desktop.sh): the fake desktop's control
// interface, and the tray items and their menus read over the bus the way a tray host
// reads them. Calls go out on a connection of their own and wait in an event loop, so an
// item served by the test process itself can answer.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <vector>

namespace orvik::test {

class DesktopClient {
public:
    // The connection name keeps this apart from QDBusConnection::sessionBus(). Qt hands back the
    // existing connection for a name already in use, so later instances in the process share it.
    DesktopClient() : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("orvik-desktop-client"))) {}

    bool connected() const { return _bus.isConnected(); }
    QDBusConnection& bus() { return _bus; }

    // A timeout ends the call with an error message as the reply, so the loop below always gets
    // its finished signal and callers have to look at the reply's type or arguments.
    QDBusMessage call(QDBusMessage message, int timeoutMs = 5000) {
        QDBusPendingCall pending = _bus.asyncCall(message, timeoutMs);
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // A call that has already finished needs no loop; its reply is read directly.
        if (!watcher.isFinished())
            loop.exec();
        return watcher.reply();
    }

    QDBusMessage control(const QString& method, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.orvik.FakeDesktop"),
                                                        QStringLiteral("/FakeDesktop"),
                                                        QStringLiteral("org.orvik.FakeDesktop"), method);
        m.setArguments(args);
        return call(m);
    }

    // "service/path" of every tray item whose service is alive.
    QStringList items() {
        const QDBusMessage r = control(QStringLiteral("Items"));
        return r.arguments().isEmpty() ? QStringList() : r.arguments().front().toStringList();
    }
    QJsonArray notifications() {
        const QDBusMessage r = control(QStringLiteral("Notifications"));
        if (r.arguments().isEmpty())
            return {};
        // The list travels as one string of JSON text. Text that does not parse as an array gives
        // an empty array.
        return QJsonDocument::fromJson(r.arguments().front().toString().toUtf8()).array();
    }
    void clearNotifications() { control(QStringLiteral("Clear")); }
    // Returns once the fake desktop has replied, which is no proof that the receiver has handled
    // the signal; tests still have to wait for its effect.
    void invokeAction(uint id, const QString& key) { control(QStringLiteral("InvokeAction"), {id, key}); }
    // The result says whether the change was made, not whether a server is present: giving up the
    // name with false returns true.
    bool setNotificationServer(bool present) {
        const QDBusMessage r = control(QStringLiteral("SetNotificationServer"), {present});
        return !r.arguments().isEmpty() && r.arguments().front().toBool();
    }

    // One property of a tray item's org.kde.StatusNotifierItem interface.
    QVariant itemProperty(const QString& item, const QString& name) {
        QDBusMessage m = QDBusMessage::createMethodCall(service(item), path(item),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
        m << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage r = call(m);
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return {};
        // Properties.Get wraps its value in a variant. It is unwrapped here, so "Menu" arrives as
        // a QDBusObjectPath.
        return r.arguments().front().value<QDBusVariant>().variant();
    }
    // The primary action of a tray item (a left click).
    bool activate(const QString& item) {
        QDBusMessage m = QDBusMessage::createMethodCall(service(item), path(item), QStringLiteral("org.kde.StatusNotifierItem"),
                                                        QStringLiteral("Activate"));
        // Activate takes a screen position, x and y; both are sent as 0.
        m << 0 << 0;
        return call(m).type() == QDBusMessage::ReplyMessage;
    }

    // The id is what clickMenu() sends back to the item. The defaults match the menu protocol,
    // where a property left out has its default value.
    struct MenuItem {
        int id = 0;
        QString label; // "---" for a separator
        bool enabled = true;
        bool visible = true;
    };

    // The item's menu as com.canonical.dbusmenu lays it out: the top level, in order.
    std::vector<MenuItem> menu(const QString& item) {
        // An item without a menu and a failed GetLayout both end as an empty list.
        std::vector<MenuItem> out;
        const QString menuPath = itemProperty(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        if (menuPath.isEmpty())
            return out;
        QDBusMessage m = QDBusMessage::createMethodCall(service(item), menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                        QStringLiteral("GetLayout"));
        // Parent 0 is the root, depth -1 asks for all levels, and an empty list of names asks for
        // all properties.
        m << 0 << -1 << QStringList();
        const QDBusMessage r = call(m);
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().size() < 2)
            return out;
        // Argument 0 is the layout's revision; argument 1 is the root node, a structure of id,
        // properties and children, which must be read in that order. const matters: it selects the
        // reading overloads of beginStructure() and beginArray(), where the others write.
        const QDBusArgument root = r.arguments().at(1).value<QDBusArgument>();
        root.beginStructure();
        int rootId = 0;
        QVariantMap rootProps;
        root >> rootId >> rootProps;
        root.beginArray();
        while (!root.atEnd()) {
            // Each child is a variant holding another node structure, so it is unwrapped before
            // its fields can be read.
            QDBusVariant child;
            root >> child;
            const QDBusArgument c = child.variant().value<QDBusArgument>();
            MenuItem entry;
            QVariantMap props;
            c.beginStructure();
            c >> entry.id >> props;
            // The child's own children are left unread, so entries of submenus do not appear in
            // the result.
            c.endStructure();
            if (props.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
                entry.label = QStringLiteral("---");
            else
                entry.label = props.value(QStringLiteral("label")).toString();
            // An entry that does not send "enabled" or "visible" counts as both; only those
            // explicitly hidden are dropped.
            entry.enabled = props.value(QStringLiteral("enabled"), true).toBool();
            entry.visible = props.value(QStringLiteral("visible"), true).toBool();
            if (entry.visible)
                out.push_back(entry);
        }
        root.endArray();
        root.endStructure();
        return out;
    }
    QStringList menuLabels(const QString& item) {
        QStringList labels;
        for (const MenuItem& i : menu(item))
            labels << i.label;
        return labels;
    }
    // A click on the menu entry with this label, as the tray host reports it.
    bool clickMenu(const QString& item, const QString& label) {
        // menu() does not return the path, so it is fetched here as well. With no menu the loop
        // has nothing to visit and the result is false.
        const QString menuPath = itemProperty(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        for (const MenuItem& i : menu(item)) {
            if (i.label != label)
                continue;
            QDBusMessage m = QDBusMessage::createMethodCall(service(item), menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                            QStringLiteral("Event"));
            // Event takes id, event name, data as a variant, and an unsigned timestamp, hence the
            // wrapped 0 and the 0u. With duplicate labels the first entry gets the click, and its
            // enabled flag is not consulted.
            m << i.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            return call(m).type() == QDBusMessage::ReplyMessage;
        }
        return false;
    }

    // For ":1.42/StatusNotifierItem" this gives ":1.42" and path() gives "/StatusNotifierItem". A
    // deeper path stays whole, because path() takes everything after the first slash.
    static QString service(const QString& item) { return item.section(QLatin1Char('/'), 0, 0); }
    static QString path(const QString& item) { return QLatin1Char('/') + item.section(QLatin1Char('/'), 1); }

private:
    QDBusConnection _bus;
};

} // namespace orvik::test
