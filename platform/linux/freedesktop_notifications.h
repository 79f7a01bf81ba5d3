#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <deque>

namespace orvik {

// The desktop's notification server, org.freedesktop.Notifications on the session bus.
// Each notification replaces the previous one of this client; a click on one ("default"
// action) is reported by `activated`. Only signals from the server that owns the name
// are taken, and only for notifications this client sent.
class FreedesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QString appName, QString iconPath, QObject* parent = nullptr,
                                      QDBusConnection bus = QDBusConnection::sessionBus());

    // True when a notification server runs on the bus (or can be started by it) and answers.
    bool available();
    // Sends one notification; the answer (its id) arrives later. Sent in order, one at a time.
    void notify(const QString& title, const QString& body, const QString& actionLabel);

    // The server's id of the last notification it accepted (0: none yet).
    uint lastId() const { return _lastId; }

signals:
    void activated();
    // The server answered a notification with its id (for tests).
    void sent(uint id);

private slots:
    void _onAction(uint id, const QString& actionKey);

private:
    struct Pending {
        QString title;
        QString body;
        QString actionLabel;
    };
    void _sendNext();

    QDBusConnection _bus;
    QString _appName;
    QString _iconPath;
    uint _lastId = 0;
    bool _markup = false;
    bool _inFlight = false;
    std::deque<Pending> _queue;
};

} // namespace orvik
