#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace orvik {

// One hub per data directory (and so per user): the first start holds a lock file in the
// data directory and listens on a local socket in the user's runtime directory (a named
// pipe on Windows); a later start hands its arguments to it and ends. A lock left by a
// crashed hub is taken over, and so is its socket.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,    // this process is the hub
        handedOver, // another hub runs and has the arguments
        unreachable // another hub holds the lock but does not answer
    };

    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    Role claim(const QStringList& args);
    // The local server's name (a socket path on Linux, a pipe name on Windows).
    QString serverName() const { return _name; }

    // "orvik-hub-" and 16 hex digits of the data directory's digest.
    static QString idOf(const QString& dataDir);

    // How long a later start tries to reach the running hub.
    std::chrono::milliseconds connectWindow{5000};

signals:
    void secondStart(const QStringList& args);

private:
    // Per operating system: where the local server lives.
    static QString _serverName(const QString& dataDir);
    bool _handOver(const QStringList& args);
    void _listen();
    void _accept();

    QString _name;
    QLockFile _lock;
    QLocalServer _server;
};

// Start-up's step: false when this process must end (another hub runs); the exit (code 0
// after a hand-over) is then already queued. The primary's second starts reach the
// background.
bool claimSingleHub(const QString& dataDir, const QStringList& args);

} // namespace orvik
