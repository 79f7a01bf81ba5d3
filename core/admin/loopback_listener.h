#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace orvik {

// One request head read from what a connection has sent so far (at most the head limit
// plus the 4 bytes of its end).
struct LoopbackHead {
    enum Result { incomplete, bad, complete };
    Result result = incomplete;
    QByteArray method; // complete only
    QByteArray target; // complete only, as sent
};
// `incomplete`: no blank line yet and within `maxHeadBytes`; `bad`: over the limit or a
// request line that is not "TOKEN SP visible-target SP HTTP/1.x".
LoopbackHead parseLoopbackHead(const QByteArray& received, qsizetype maxHeadBytes);

struct LoopbackReply {
    int status = 400;
    QByteArray contentType; // none: no Content-Type header
    QByteArray body;
};

// A one-request-per-connection HTTP listener on 127.0.0.1 for the sign-in redirect. Any
// local process can reach it, so every connection is bounded: head size, time to send
// the head, and the number of open connections (the oldest is dropped when full).
// Whatever is not a well-formed request head gets 400 and is closed.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    // Called with the request's method and target (origin-form, as sent) on the UI thread,
    // before anything is written back.
    using Handler = std::function<LoopbackReply(const QByteArray& method, const QByteArray& target)>;

    explicit LoopbackListener(Handler handler, QObject* parent = nullptr);
    ~LoopbackListener() override;

    void setHandler(Handler handler) { _handler = std::move(handler); }

    // Binds 127.0.0.1 with a port the system picks; false when that fails.
    bool listen();
    quint16 port() const;
    // Stops listening and drops every open connection.
    void close();

    qsizetype maxHeadBytes = 8 * 1024;
    std::chrono::milliseconds connectionTimeout{std::chrono::seconds(10)};
    int maxConnections = 16;

    // Tells whoever waits that a request was accepted (emitted by the handler's owner).
    void notifyRedirect(const QByteArray& target) { emit redirected(target); }

signals:
    void redirected(QByteArray target);

private:
    class Connection;
    void _onNewConnection();
    void _forget(Connection* c);

    Handler _handler;
    QTcpServer _server;
    QList<Connection*> _connections;
};

} // namespace orvik
