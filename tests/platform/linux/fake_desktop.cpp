// A stand-in desktop on a private session bus: a StatusNotifierWatcher (the tray host's
// registry of tray items) and a notification server, plus a control interface tests use
// to read what arrived and to click a notification. It shares no code with the hub.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

// Runs as its own process and serves three objects over one session bus connection. Watcher
// records tray items as they register, Notifications records what is sent to it, and Control lets
// a test read or change the state of both through plain pointers. main() creates them, exports
// them, claims the three bus names and then stays in the event loop. Lines on standard output
// report readiness, each item registration and each notification.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    // Holds no duplicates, and entries are not removed when an item goes away; items() filters
    // them on each read.
    QStringList registered; // "service/path" in the order they came

    // Only the items that still answer at their path: an item is gone with its name or its
    // object, as a tray host sees it.
    QStringList items() const {
        // Asks each item for its Id and blocks up to 2 seconds for the answer. An error or a
        // timeout leaves the item out of this result only, so it shows up again if it answers
        // later. The process hosting an item must therefore keep handling its bus traffic while it
        // waits for this list.
        QStringList live;
        for (const QString& item : registered) {
            const QString service = item.section(QLatin1Char('/'), 0, 0);
            const QString path = QLatin1Char('/') + item.section(QLatin1Char('/'), 1);
            QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Id");
            if (QDBusConnection::sessionBus().call(get, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage)
                live << item;
        }
        return live;
    }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        // A bare path means the caller's own connection.
        QString service = serviceOrPath;
        // The argument may be a bus name or an object path. ":1.7" becomes
        // ":1.7/StatusNotifierItem", while "/Tray/One" sent by :1.9 becomes ":1.9/Tray/One".
        QString path = QStringLiteral("/StatusNotifierItem");
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            // message() comes from QDBusContext and describes the call being served, so it is only
            // meaningful inside a slot invoked over the bus.
            service = message().service();
            path = serviceOrPath;
        }
        const QString item = service + path;
        // Registering again adds no second entry, but the line is still printed and the signal
        // still sent.
        if (!registered.contains(item))
            registered << item;
        std::printf("item %s\n", qPrintable(item));
        // Standard output is usually buffered in blocks when it is a pipe or a file; without the
        // flush a reader would not see the line in time.
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();
};

// Every call to Notify is kept in received until Control::Clear() empties it. nextId is not reset
// by that, so new ids keep rising for the life of the process.
class Notifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QJsonArray received;
    uint nextId = 1;
    bool markup = false;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout) {
        // A replacement keeps the id it replaces. The first call with replacesId 0 gets 1; a
        // second with replacesId 1 gets 1 again, and nextId stays 2. Both are recorded, so a test
        // sees each one.
        const uint id = replacesId != 0 ? replacesId : nextId++;
        // QJsonValue has no constructor for uint, so the ids are widened to qint64.
        QJsonObject n{{"appName", appName},     {"replacesId", qint64(replacesId)},
                      {"appIcon", appIcon},     {"summary", summary},
                      {"body", body},           {"actions", QJsonArray::fromStringList(actions)},
                      {"expireTimeout", expireTimeout}, {"id", qint64(id)},
                      {"sender", message().service()},
                      {"desktopEntry", hints.value(QStringLiteral("desktop-entry")).toString()}};
        received.append(n);
        std::printf("notify %s\n", QJsonDocument(n).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        return id;
    }
    QStringList GetCapabilities() {
        // "body-markup" is announced only while the flag is on, which lets a test choose what kind
        // of server the client meets.
        QStringList caps{QStringLiteral("actions"), QStringLiteral("body")};
        if (markup)
            caps << QStringLiteral("body-markup");
        return caps;
    }
    // Qt sends the reference parameters as further output values after the returned one, so the
    // reply reads name, vendor, version, spec.
    QString GetServerInformation(QString& vendor, QString& version, QString& spec) {
        vendor = QStringLiteral("orvik-tests");
        version = QStringLiteral("1");
        spec = QStringLiteral("1.2");
        return QStringLiteral("fake-desktop");
    }
    // Accepted without effect: the record stays and no NotificationClosed follows.
    void CloseNotification(uint) {}

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Does not own the two objects; they must outlive it, which their order in main() ensures.
class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvik.FakeDesktop")
public:
    Control(Watcher* w, Notifications* n) : _w(w), _n(n) {}

public slots:
    QStringList Items() { return _w->items(); }
    // Every notification received so far, as JSON objects in an array.
    QString Notifications() { return QString::fromUtf8(QJsonDocument(_n->received).toJson(QJsonDocument::Compact)); }
    // Empties the record only; the id counter and the markup flag stay as they are.
    void Clear() { _n->received = QJsonArray(); }
    // Sends the signal from the notification server's own object and connection, for any id and
    // key, whether or not such a notification exists.
    void InvokeAction(uint id, const QString& key) { emit _n->ActionInvoked(id, key); }
    void SetMarkup(bool on) { _n->markup = on; }
    // Gives up or takes back the notification server's name.
    bool SetNotificationServer(bool present) {
        // This is the same shared connection main() registered on, so the object stays exported
        // and only the name goes and comes back.
        auto bus = QDBusConnection::sessionBus();
        const QString name = QStringLiteral("org.freedesktop.Notifications");
        return present ? bus.registerService(name) : bus.unregisterService(name);
    }

private:
    Watcher* _w;
    // The slot Notifications() hides the type of that name inside this class, so the class keyword
    // is needed.
    class Notifications* _n;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake-desktop: no session bus\n");
        return 1;
    }
    Watcher watcher;
    Notifications notifications;
    Control control(&watcher, &notifications);
    // Properties have to be exported too, or the watcher's item list could not be read as a D-Bus
    // property.
    const auto all = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                     QDBusConnection::ExportAllProperties;
    // Objects come before names, so a client that sees a name appear finds its object in place.
    // The chain stops at the first failure.
    const bool ok = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, all) &&
                    bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications, all) &&
                    bus.registerObject(QStringLiteral("/FakeDesktop"), &control, all) &&
                    bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")) &&
                    bus.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
                    bus.registerService(QStringLiteral("org.orvik.FakeDesktop"));
    if (!ok) {
        std::fprintf(stderr, "fake-desktop: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    // Printed only once all names are held, so whoever started the process can wait for this line
    // before running tests.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_desktop.moc"
