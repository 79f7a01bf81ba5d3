/*
 * Serves HTTP/1.1 over TLS or plain TCP and leaves the content of each answer to one handler
 * function. Each accepted socket gets a Connection, which collects bytes in a buffer, cuts one
 * request at a time out of it, calls the handler and writes the response in chunks as the socket
 * drains. The next request is taken up only after the answer before it has finished, so pipelined
 * requests are answered in order. A response can also ask for a delay, for silence or for a body
 * cut short.
 */
#include "http_server.h"

#include <QDateTime>
#include <QLocale>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

namespace vendorsim {
namespace {

constexpr qsizetype maxHead = 64 * 1024;
constexpr qint64 maxBody = 8 * 1024 * 1024;
constexpr qint64 chunkSize = 256 * 1024;
// _pump adds chunks only while less than this is waiting in the socket, so a slow client makes it
// hold about 1 MiB plus one chunk, however large the file is.
constexpr qint64 highWater = 1024 * 1024;

QByteArray reason(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// The C locale keeps day and month names in English, as HTTP dates require. The time must be UTC
// because "GMT" is literal text in the pattern.
QByteArray httpDate() {
    return QLocale::c().toString(QDateTime::currentDateTimeUtc(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
}

// One client connection: parses requests one after another and writes the answers.
class Connection : public QObject {
public:
    // The socket is the parent, so its deleteLater on disconnect also destroys this object, and
    // with it any delayed answer still waiting on a timer.
    Connection(QTcpSocket* socket, const Handler& handler) : QObject(socket), _socket(socket), _handler(handler) {
        // Shared by all servers in the process, so a serial number is not used twice, even across
        // ports.
        static qint64 serial = 0;
        _serial = ++serial;
        connect(socket, &QTcpSocket::readyRead, this, &Connection::_read);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::_pump);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (auto* ssl = qobject_cast<QSslSocket*>(socket))
            connect(ssl, &QSslSocket::encryptedBytesWritten, this, &Connection::_pump);
        // Bytes may have arrived before readyRead was connected, and no signal would come again
        // for those.
        _read();
    }

private:
    void _read() {
        _buffer += _socket->readAll();
        _process();
    }

    // Takes at most one request from the buffer. Until head and body are complete nothing is
    // removed, so the head is parsed afresh each time more bytes arrive.
    void _process() {
        if (_busy || _dead)
            return;
        const qsizetype headEnd = _buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (_buffer.size() > maxHead)
                _fail(431);
            return;
        }
        if (headEnd > maxHead)
            return _fail(431);
        HttpRequest req;
        const QList<QByteArray> lines = _buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1."))
            return _fail(400);
        req.method = first[0];
        req.target = first[1];
        req.version = first[2];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return _fail(400);
            req.headers.emplace_back(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Only a body measured by Content-Length can be read; chunked bodies are refused.
        if (req.hasHeader("transfer-encoding"))
            return _fail(411);
        qint64 length = 0;
        if (req.hasHeader("content-length")) {
            bool ok = false;
            length = req.header("content-length").toLongLong(&ok);
            if (!ok || length < 0)
                return _fail(400);
            if (length > maxBody)
                return _fail(413);
        }
        // The 4 is the blank line's "\r\n\r\n". With headEnd at 100 and 150 bytes buffered, 46
        // body bytes are here, so a Content-Length of 50 waits for 4 more.
        const qint64 have = _buffer.size() - (headEnd + 4);
        if (have < length) {
            // The flag keeps the interim answer from being sent again when the same head is parsed
            // on the next read.
            if (!_continued && req.header("expect").toLower() == "100-continue") {
                _continued = true;
                _socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        _continued = false;
        req.body = _buffer.mid(headEnd + 4, length);
        _buffer.remove(0, headEnd + 4 + length);
        const qsizetype q = req.target.indexOf('?');
        // The target is split at "?" before decoding, so an encoded %3F stays part of the path.
        req.path = QUrl::fromPercentEncoding(q < 0 ? req.target : req.target.left(q));
        req.rawQuery = q < 0 ? QByteArray() : req.target.mid(q + 1);
        req.query = parseForm(req.rawQuery);
        req.localPort = _socket->localPort();
        req.connection = _serial;
        _keepAlive = req.version == "HTTP/1.1" && req.header("connection").toLower() != "close";
        _head = req.method == "HEAD";
        // Set before the handler runs, so bytes that arrive from here on are only buffered until
        // _finish clears it.
        _busy = true;
        HttpResponse resp = _handler(req);
        if (resp.hang)
            return;  // stays busy: nothing more is read or answered on this connection
        if (resp.delayMs > 0)
            QTimer::singleShot(resp.delayMs, Qt::PreciseTimer, this, [this, resp] { _start(resp); });
        else
            _start(resp);
    }

    // After a bad head the start of the next request can't be found, so _dead stops all further
    // parsing and the connection closes once the error is written.
    void _fail(int status) {
        _dead = true;
        _keepAlive = false;
        HttpResponse r = HttpResponse::text(status, reason(status) + "\n");
        r.close = true;
        _start(r);
    }

    void _start(const HttpResponse& r) {
        _resp = r;
        _total = r.stream ? r.stream->size() : r.body.size();
        _sent = 0;
        if (r.close)
            _keepAlive = false;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
        head += "Date: " + httpDate() + "\r\nServer: orvik-vendor-sim\r\n";
        if (!r.contentType.isEmpty())
            head += "Content-Type: " + r.contentType + "\r\n";
        for (const auto& [k, v] : r.headers)
            head += k + ": " + v + "\r\n";
        // Written before _total is zeroed below: an answer to HEAD declares the full size though
        // no body follows. cutAt doesn't change it either, so a client can tell that a body was
        // cut.
        if (r.status != 204 && r.status != 304)
            head += "Content-Length: " + QByteArray::number(_total) + "\r\n";
        head += _keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (_head || r.status == 204 || r.status == 304)
            _total = 0;
        _socket->write(head);
        _sending = true;
        _pump();
    }

    // Runs again whenever the socket reports written bytes, going on from _sent. With _total 1000
    // and cutAt 500, end is 500; after those bytes _finish(true) is called because 500 < 1000. A
    // negative cutAt, or one at or past the total, sends everything.
    void _pump() {
        while (_sending && _socket->bytesToWrite() < highWater) {
            const qint64 end = _resp.cutAt >= 0 ? qMin(_total, _resp.cutAt) : _total;
            if (_sent >= end)
                return _finish(end < _total);
            const qint64 n = qMin(chunkSize, end - _sent);
            const QByteArray c = _resp.stream ? _resp.stream->chunk(_sent, n) : _resp.body.mid(_sent, n);
            // The source gave out before the declared length was reached, so this ends like a cut.
            if (c.isEmpty())
                return _finish(true);
            _socket->write(c);
            _sent += c.size();
        }
    }

    void _finish(bool cut) {
        // Cleared first, so a later bytesWritten signal can't finish the same answer twice.
        _sending = false;
        _resp.stream.reset();
        if (cut) {
            if (_resp.closeAtCut)
                _socket->disconnectFromHost();
            return;  // a stall keeps the connection busy and silent
        }
        if (!_keepAlive) {
            _socket->disconnectFromHost();
            return;
        }
        _busy = false;
        // The next request may already be in the buffer, with no readyRead to come for it. Going
        // through the event loop keeps a long pipeline from nesting calls ever deeper.
        QTimer::singleShot(0, this, &Connection::_process);
    }

    QTcpSocket* _socket;
    // Refers to the HttpServer's member, which must therefore outlive the handling of requests.
    const Handler& _handler;
    qint64 _serial = 0;
    QByteArray _buffer;
    HttpResponse _resp;
    qint64 _total = 0;
    qint64 _sent = 0;
    bool _busy = false;
    bool _sending = false;
    bool _dead = false;
    bool _keepAlive = true;
    bool _head = false;
    bool _continued = false;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Collects bytes first and decodes UTF-8 at the end, since one character may span several escapes.
// "a%2Bb+c" gives "a+b c"; a malformed escape such as "%zz" or a trailing "%4" is kept as written.
QString formDecode(QByteArray s) {
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

} // namespace

// Splits before decoding, so an encoded "&" or "=" stays inside its name or value. "a=1&&b" gives
// a with "1" and b with an empty value; order and duplicates are kept.
Params parseForm(const QByteArray& text) {
    Params out;
    for (const QByteArray& part : text.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        out.emplace_back(formDecode(eq < 0 ? part : part.left(eq)), eq < 0 ? QString() : formDecode(part.mid(eq + 1)));
    }
    return out;
}

// The first of several equal names wins; nullopt tells a missing name from an empty value.
std::optional<QString> param(const Params& params, const QString& name) {
    for (const auto& [k, v] : params)
        if (k == name)
            return v;
    return std::nullopt;
}

int paramCount(const Params& params, const QString& name) {
    int n = 0;
    for (const auto& kv : params)
        n += kv.first == name;
    return n;
}

// The comparison is exact and stored names are in lower case, so lowerName must be too. A missing
// header and an empty one both give an empty result; hasHeader tells them apart.
QByteArray HttpRequest::header(const QByteArray& lowerName) const {
    for (const auto& [k, v] : headers)
        if (k == lowerName)
            return v;
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& lowerName) const {
    for (const auto& kv : headers)
        if (kv.first == lowerName)
            return true;
    return false;
}

HttpResponse HttpResponse::json(int status, const QByteArray& body) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = body;
    return r;
}

HttpResponse HttpResponse::text(int status, const QByteArray& body, const QByteArray& type) {
    HttpResponse r;
    r.status = status;
    r.contentType = type;
    r.body = body;
    return r;
}

HttpResponse HttpResponse::empty(int status) {
    HttpResponse r;
    r.status = status;
    return r;
}

HttpServer::HttpServer(std::optional<QSslConfiguration> tls, Handler handler, QObject* parent)
    : QObject(parent), _handler(std::move(handler)) {
    if (tls) {
        auto* ssl = new QSslServer(this);
        ssl->setSslConfiguration(*tls);
        ssl->setHandshakeTimeout(10000);
        _server = ssl;
    } else {
        _server = new QTcpServer(this);
    }
    // For a TLS server this signal comes after the handshake, whereas newConnection would already
    // fire on the bare TCP connection.
    connect(_server, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::_accept);
}

bool HttpServer::listen(const QHostAddress& address, quint16 port) { return _server->listen(address, port); }

quint16 HttpServer::port() const { return _server->serverPort(); }

QString HttpServer::errorString() const { return _server->errorString(); }

void HttpServer::_accept() {
    while (QTcpSocket* s = _server->nextPendingConnection())
        new Connection(s, _handler);
}

} // namespace vendorsim
