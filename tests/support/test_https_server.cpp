/*
 * Serves canned HTTP answers to component tests from inside the test's own event loop. The
 * listener hands each accepted descriptor to a Connection, which collects bytes until a request is
 * complete and passes it to _dispatch; that logs it, picks a handler by path and gives the
 * response back to the Connection to write. A connection handles one request at a time, guarded by
 * its busy flag. All of it is driven by signals, so a test must keep its event loop running to get
 * an answer.
 */
#include "tests/support/test_https_server.h"

#include "tests/support/test_tls.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace orvik::test {

TestResponse TestResponse::json(const QByteArray& body, int status) {
    TestResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

TestResponse TestResponse::text(const QByteArray& body, int status) {
    TestResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    return r;
}

namespace {

// Passes on the raw descriptor instead of letting QTcpServer wrap it in a plain QTcpSocket, so
// that the owner can choose a QSslSocket.
class Listener : public QTcpServer {
public:
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr fd) override { onIncoming(fd); }
};

QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// One accepted socket, which it owns as a child, with the bytes not yet parsed and the response
// being sent. While busy is set, new bytes only gather in buffer; done marks a connection that is
// closed and waits for deletion.
class TestHttpsServer::Connection : public QObject {
public:
    Connection(TestHttpsServer* owner, QTcpSocket* socket) : QObject(owner), owner(owner), socket(socket) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onRead);
        connect(socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        // Drained output is the signal to produce more of a streamed body. With TLS the encrypted
        // buffer drains separately, so it triggers pump as well.
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::pump);
        if (auto ssl = qobject_cast<QSslSocket*>(socket))
            connect(ssl, &QSslSocket::encryptedBytesWritten, this, &Connection::pump);
    }

    // Reached from the disconnected signal and from dropConnections, so done lets it run just
    // once. Deletion is deferred because the call may come from a signal of the socket this object
    // owns.
    void finish() {
        if (done)
            return;
        done = true;
        owner->_connections.removeAll(this);
        deleteLater();
    }

    void onRead() {
        buffer += socket->readAll();
        parse();
    }

    // Takes one request off the buffer once its head and body are both there; otherwise it leaves
    // the buffer alone and waits for the next read. With the blank line found at 40 and a
    // Content-Length of 5, it needs 40 + 4 + 5 = 49 bytes. Whatever follows stays for the next
    // request.
    void parse() {
        while (!busy) {
            const int headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
            TestRequest r;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.target = first.value(1);
            const int q = r.target.indexOf('?');
            r.path = q < 0 ? r.target : r.target.left(q);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qint64 length = r.headers.value("content-length", "0").toLongLong();
            if (buffer.size() < headEnd + 4 + length)
                return;
            r.body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, headEnd + 4 + length);
            // Set before dispatching, because an undelayed response is written inside that call
            // and may already clear the flag again.
            busy = true;
            owner->_dispatch(this, r);
        }
    }

    void respond(const TestResponse& resp) {
        if (done)
            return;
        if (resp.hang)
            return; // never answer; stays busy
        QByteArray head = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reason(resp.status) + "\r\n";
        bool hasType = false;
        for (const auto& h : resp.headers) {
            head += h.first + ": " + h.second + "\r\n";
            hasType = hasType || h.first.toLower() == "content-type";
        }
        const qint64 realSize = resp.streamSize >= 0 ? resp.streamSize : resp.body.size();
        // A test can claim a length other than the real one: a 10-byte body with contentLength 100
        // and closeAfterBody looks to the client like a download cut short.
        const qint64 claimed = resp.contentLength >= 0 ? resp.contentLength : realSize;
        if (resp.status != 204 && resp.status != 304 && !resp.noContentLength)
            head += "Content-Length: " + QByteArray::number(claimed) + "\r\n";
        if (!hasType && resp.status != 204)
            head += "Content-Type: application/octet-stream\r\n";
        if (resp.closeAfterBody || resp.noContentLength)
            head += "Connection: close\r\n";
        head += "\r\n";
        socket->write(head);
        current = resp;
        // Without a length the client knows the end of the body only by the close, so
        // noContentLength forces one.
        current.closeAfterBody = resp.closeAfterBody || resp.noContentLength;
        if (resp.streamSize >= 0) {
            offset = 0;
            streaming = true;
            pump();
            return;
        }
        socket->write(resp.body);
        afterBody();
    }

    // A QSslSocket holds plain bytes not yet encrypted and encrypted bytes not yet sent; counting
    // just one would understate what is queued.
    qint64 pending() const {
        qint64 n = socket->bytesToWrite();
        if (auto ssl = qobject_cast<QSslSocket*>(socket))
            n += ssl->encryptedBytesToWrite();
        return n;
    }

    // Sends a streamed body in chunks of at most 256 KiB while less than 1 MiB is queued, then
    // returns until the socket has drained some. A body of 600 KiB goes out as 256, 256 and 88
    // KiB. This keeps large downloads out of memory.
    void pump() {
        if (!streaming || done)
            return;
        while (offset < current.streamSize && pending() < (1 << 20)) {
            const qint64 n = std::min<qint64>(256 * 1024, current.streamSize - offset);
            const QByteArray chunk = current.streamChunk(offset, n);
            if (chunk.isEmpty())
                break;
            socket->write(chunk);
            offset += chunk.size();
        }
        if (offset >= current.streamSize) {
            streaming = false;
            afterBody();
        }
    }

    void afterBody() {
        if (current.hangBody)
            return; // keep the connection open, send nothing more
        if (current.closeAfterBody) {
            socket->flush();
            // Closes only after the queued bytes are written, unlike abort, so the client still
            // gets the whole body.
            socket->disconnectFromHost();
            return;
        }
        busy = false;
        // After a delayed or streamed answer the parse loop has long returned, so a request
        // already waiting in buffer would get no further readyRead to start it.
        QTimer::singleShot(0, this, [this] { parse(); });
    }

    TestHttpsServer* owner;
    QTcpSocket* socket;
    QByteArray buffer;
    bool busy = false;
    bool done = false;
    bool streaming = false;
    qint64 offset = 0;
    TestResponse current;
};

TestHttpsServer::TestHttpsServer(bool tls, QObject* parent) : QObject(parent), _tls(tls) {
    auto listener = std::make_unique<Listener>();
    listener->onIncoming = [this](qintptr fd) {
        QTcpSocket* socket = nullptr;
        if (_tls) {
            auto ssl = new QSslSocket();
            const auto& t = TestTls::instance();
            ssl->setLocalCertificate(t.serverCertificate);
            ssl->setPrivateKey(t.serverKey);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            if (!ssl->setSocketDescriptor(fd)) {
                delete ssl;
                return;
            }
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket();
            if (!socket->setSocketDescriptor(fd)) {
                delete socket;
                return;
            }
        }
        _connections.append(new Connection(this, socket));
    };
    // Port 0 lets the system pick a free one, which port() then reports.
    if (!listener->listen(QHostAddress::LocalHost, 0))
        qFatal("test server cannot listen");
    _server = std::move(listener);
    // Makes the certificates now, so that the openssl runs do not eat into the first client's
    // deadline.
    if (_tls)
        TestTls::instance();
}

// Connections are children and would otherwise be deleted by the QObject base, after _connections,
// which finish changes, is gone.
TestHttpsServer::~TestHttpsServer() { dropConnections(); }

quint16 TestHttpsServer::port() const { return _server->serverPort(); }

QString TestHttpsServer::baseUrl() const {
    return QStringLiteral("%1://localhost:%2/").arg(_tls ? "https" : "http").arg(port());
}

// baseUrl ends in a slash, so a leading one is dropped: "/a?b=1" and "a?b=1" give the same URL.
QUrl TestHttpsServer::url(const QString& pathAndQuery) const {
    QString p = pathAndQuery;
    if (p.startsWith('/'))
        p.remove(0, 1);
    return QUrl(baseUrl() + p);
}

// A second handler for the same path replaces the first.
void TestHttpsServer::route(const QByteArray& path, TestHandler handler) { _routes.insert(path, std::move(handler)); }

void TestHttpsServer::setFallback(TestHandler handler) { _fallback = std::move(handler); }

int TestHttpsServer::requestCount(const QByteArray& path) const {
    int n = 0;
    for (const auto& r : _requests)
        n += r.path == path ? 1 : 0;
    return n;
}

void TestHttpsServer::dropConnections() {
    // Loops over a copy because finish removes entries from _connections. The objects stay valid
    // meanwhile, as finish only schedules their deletion.
    const auto connections = _connections;
    for (Connection* c : connections) {
        c->socket->abort();
        c->finish();
    }
}

// The request is logged before its handler runs, so a handler that asks requestCount already
// counts the current one. Lookup uses the path without the query.
void TestHttpsServer::_dispatch(Connection* c, const TestRequest& r) {
    _requests.append(r);
    TestResponse resp;
    if (auto it = _routes.find(r.path); it != _routes.end())
        resp = (*it)(r);
    else if (_fallback)
        resp = _fallback(r);
    else
        resp = TestResponse::text("not found", 404);
    if (resp.delayMs > 0) {
        QPointer<Connection> guard(c);
        // With c as the timer's context, a connection deleted during the delay cancels its answer.
        QTimer::singleShot(resp.delayMs, c, [guard, resp] {
            if (guard)
                guard->respond(resp);
        });
    } else {
        c->respond(resp);
    }
}

} // namespace orvik::test
