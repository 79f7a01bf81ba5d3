/*
 * Makes sure one hub serves a data directory, using a lock file to decide who is first and a local
 * socket to reach the holder. A start that gets the lock listens; a start that does not sends its
 * arguments as a line of JSON and waits for "ok". The receiving side turns a valid line into the
 * secondStart signal, which claimSingleHub connects to the background.
 */
#include "features/background/single_instance.h"

#include "features/background/hub_background.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace orvik {
namespace {

// A hand-over is a JSON array of the arguments on one line; the answer is "ok".
constexpr qint64 kMaxMessage = 64 * 1024;

} // namespace

QString SingleInstance::idOf(const QString& dataDir) {
    const QString canonical = QFileInfo(dataDir).absoluteFilePath();
    // The name has a fixed length of 26 characters: 10 for the prefix and 16 hex digits.
    return QStringLiteral("orvik-hub-") +
           QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent), _name(_serverName(dataDir)), _lock(QDir(dataDir).filePath(QStringLiteral("hub.lock"))) {
    // Only a dead holder makes the lock stale, never its age: a hub runs for weeks.
    _lock.setStaleLockTime(0);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
}

SingleInstance::~SingleInstance() = default;

// Blocks the calling thread while it retries. The lock is tried again on every pass, so if the
// other hub ends meanwhile, this process takes its place. The deadline is tested after an attempt,
// so at least one hand-over is tried.
SingleInstance::Role SingleInstance::claim(const QStringList& args) {
    const QDeadlineTimer deadline(connectWindow);
    while (true) {
        if (_lock.tryLock(0)) {
            _listen();
            return Role::primary;
        }
        if (_lock.error() != QLockFile::LockFailedError) {
            // No lock file can be made here: run, without the guarantee.
            _listen();
            return Role::primary;
        }
        // A hub holds the lock; it may still be starting up its server.
        if (_handOver(args))
            return Role::handedOver;
        if (deadline.hasExpired())
            return Role::unreachable;
        QThread::msleep(100);
    }
}

bool SingleInstance::_handOver(const QStringList& args) {
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(500))
        return false;
    QByteArray message = QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact);
    // Compact JSON escapes line breaks inside strings, so the first raw newline marks the end of
    // the message.
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(2000))
        return false;
    QByteArray answer;
    // The limit of 3 seconds applies to each wait for data, not to the whole answer.
    while (!answer.contains('\n') && socket.waitForReadyRead(3000))
        answer.append(socket.readAll());
    return answer.startsWith("ok\n");
}

void SingleInstance::_listen() {
    // Holding the lock, any socket left under the name is a dead hub's.
    QLocalServer::removeServer(_name);
    _server.listen(_name);
}

void SingleInstance::_accept() {
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const QPointer<QLocalSocket> guard(socket);
        // A message may arrive in pieces, so each connection collects its bytes here until a
        // newline shows up.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, guard, buffer] {
            if (!guard)
                return;
            buffer->append(guard->readAll());
            if (buffer->size() > kMaxMessage) {
                guard->abort();
                return;
            }
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0)
                return;
            const QJsonDocument doc = QJsonDocument::fromJson(buffer->left(end));
            QStringList args;
            bool valid = doc.isArray();
            for (const auto& value : doc.array()) {
                valid = valid && value.isString();
                args << value.toString();
            }
            // An array such as [1] is refused without an answer, and the sender counts that as a
            // failed hand-over. An empty array is valid.
            if (!valid) {
                guard->abort();
                return;
            }
            guard->write("ok\n");
            guard->flush();
            guard->disconnectFromServer();
            // Emitted after the answer is sent, so the waiting process is not held up by the work
            // in the slots.
            emit secondStart(args);
        });
    }
}

bool claimSingleHub(const QString& dataDir, const QStringList& args) {
    static SingleInstance* instance = nullptr;
    if (instance)
        return true;
    // The application object is the parent, so it must already exist.
    auto* claimant = new SingleInstance(dataDir, qApp);
    switch (claimant->claim(args)) {
    case SingleInstance::Role::primary:
        instance = claimant;
        // Connecting after claim loses nothing, because incoming connections are delivered by the
        // event loop.
        QObject::connect(claimant, &SingleInstance::secondStart, claimant,
                         [](const QStringList& handed) { HubBackground::instance().secondStart(handed); });
        return true;
    case SingleInstance::Role::handedOver:
        // Queued because exit() has no effect before the event loop runs.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        break;
    case SingleInstance::Role::unreachable:
        std::fprintf(stderr, "Orvik Hub is already running and does not answer.\n");
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        break;
    }
    delete claimant;
    return false;
}

} // namespace orvik
