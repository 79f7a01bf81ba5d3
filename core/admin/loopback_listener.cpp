/*
 * Collects the bytes of each accepted socket in a Connection until parseLoopbackHead() gives a
 * verdict, then writes a single reply, taken from the handler or a bare 400. Disconnect, error,
 * deadline, eviction and close() all end in Connection::finish(), which takes the connection off
 * the listener's list before its deferred deletion. Everything runs in one event loop, so a slow
 * handler holds up the other connections too.
 */
#include "core/admin/loopback_listener.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace orvik {
namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    default: return "Status";
    }
}

bool isToken(const QByteArray& s) {
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'))
            return false;
    return true;
}

// Accepts bytes 0x21 to 0x7e. The uchar casts matter where char is signed: byte 0xd0 would
// otherwise compare as a negative number.
bool isVisibleAscii(const QByteArray& s) {
    for (char c : s)
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
            return false;
    return !s.isEmpty();
}

} // namespace

LoopbackHead parseLoopbackHead(const QByteArray& received, qsizetype maxHeadBytes) {
    LoopbackHead head;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        if (received.size() > maxHeadBytes)
            head.result = LoopbackHead::bad;
        return head;
    }
    // The blank line found above itself starts with CR LF, so this search cannot fail.
    const QByteArray line = received.left(received.indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    // split(' ') keeps empty parts, so "GET  /x HTTP/1.1" with two spaces gives four parts and is
    // bad.
    if (parts.size() != 3 || !isToken(parts[0]) || !isVisibleAscii(parts[1]) || !parts[2].startsWith("HTTP/1.")) {
        head.result = LoopbackHead::bad;
        return head;
    }
    head.result = LoopbackHead::complete;
    head.method = parts[0];
    head.target = parts[1];
    return head;
}

class LoopbackListener::Connection : public QObject {
public:
    Connection(LoopbackListener* owner, QTcpSocket* socket) : QObject(owner), _owner(owner), _socket(socket) {
        // The socket arrives as a child of the server; from here it is destroyed with this
        // connection.
        socket->setParent(this);
        // Qt buffers no more than the head limit; a sender of more is held back by TCP.
        socket->setReadBufferSize(owner->maxHeadBytes + 4);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onRead);
        connect(socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this] { finish(); });
        _deadline.setSingleShot(true);
        connect(&_deadline, &QTimer::timeout, this, [this] { finish(); });
        // Started once and never restarted by incoming data, so it covers the head and the reply
        // together.
        _deadline.start(owner->connectionTimeout);
    }

    void finish() {
        if (_done)
            return;
        // Set before abort(), which can emit disconnected and so re-enter this method.
        _done = true;
        _deadline.stop();
        _socket->abort();
        _owner->_forget(this);
        deleteLater();
    }

private:
    void onRead() {
        if (_answered) {
            _socket->readAll(); // nothing more is read after the head
            return;
        }
        // Never hold more than the head limit (plus a little to see its end).
        _buffer += _socket->read(_owner->maxHeadBytes + 4 - _buffer.size());
        const LoopbackHead head = parseLoopbackHead(_buffer, _owner->maxHeadBytes);
        if (head.result == LoopbackHead::incomplete)
            return;
        if (head.result == LoopbackHead::bad) {
            answer({400, {}, {}});
            return;
        }
        // Runs the handler synchronously; a listener whose handler is not set yet answers 400.
        answer(_owner->_handler ? _owner->_handler(head.method, head.target) : LoopbackReply{400, {}, {}});
    }

    void answer(const LoopbackReply& reply) {
        // From now on onRead() discards input, so a connection cannot get a second reply.
        _answered = true;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty())
            out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
        out += reply.body;
        _socket->write(out);
        // Sends what is pending, then closes; the deadline still bounds a reader that stalls.
        _socket->disconnectFromHost();
    }

    LoopbackListener* _owner;
    QTcpSocket* _socket;
    QByteArray _buffer;
    QTimer _deadline;
    bool _answered = false;
    bool _done = false;
};

LoopbackListener::LoopbackListener(Handler handler, QObject* parent) : QObject(parent), _handler(std::move(handler)) {
    connect(&_server, &QTcpServer::newConnection, this, &LoopbackListener::_onNewConnection);
}

LoopbackListener::~LoopbackListener() { close(); }

bool LoopbackListener::listen() {
    // The loopback address only, never all interfaces.
    return _server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

quint16 LoopbackListener::port() const { return _server.serverPort(); }

void LoopbackListener::close() {
    // Stops accepting first, then walks a copy of the list, because each finish() removes its
    // entry from _connections through _forget().
    _server.close();
    const auto open = _connections;
    for (Connection* c : open)
        c->finish();
}

void LoopbackListener::_onNewConnection() {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        // finish() shortens the list at once: with 16 open, the 17th socket ends the oldest and
        // the count is 16 again after the append. The isEmpty() test keeps first() off an empty
        // list when maxConnections is 0.
        if (_connections.size() >= maxConnections && !_connections.isEmpty())
            _connections.first()->finish();
        _connections.append(new Connection(this, socket));
    }
}

void LoopbackListener::_forget(Connection* c) { _connections.removeAll(c); }

} // namespace orvik
