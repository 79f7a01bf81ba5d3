#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vendorsim {

using Params = std::vector<std::pair<QString, QString>>;

// Decodes an application/x-www-form-urlencoded text ("+" is a space).
Params parseForm(const QByteArray& text);
std::optional<QString> param(const Params& params, const QString& name);
int paramCount(const Params& params, const QString& name);

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QByteArray version;
    QString path;       // percent-decoded path
    QByteArray rawQuery;
    Params query;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // names in lower case, in order
    QByteArray body;
    quint16 localPort = 0;
    qint64 connection = 0;  // serial number of the connection it came on

    QByteArray header(const QByteArray& lowerName) const;
    bool hasHeader(const QByteArray& lowerName) const;
};

// A body produced on demand, so that large files are never held whole.
class BodySource {
public:
    virtual ~BodySource() = default;
    virtual qint64 size() const = 0;
    virtual QByteArray chunk(qint64 offset, qint64 max) = 0;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::shared_ptr<BodySource> stream;  // replaces body when set
    int delayMs = 0;       // answer after this pause
    bool hang = false;     // never answer; the connection stays open
    qint64 cutAt = -1;     // stop after this many body bytes (the declared length stays)
    bool closeAtCut = true;  // at the cut: close the connection, or else stall
    bool close = false;    // close the connection after the answer

    static HttpResponse json(int status, const QByteArray& body);
    static HttpResponse text(int status, const QByteArray& body, const QByteArray& type = "text/plain; charset=utf-8");
    static HttpResponse empty(int status);
};

using Handler = std::function<HttpResponse(const HttpRequest&)>;

// HTTP/1.1 with keep-alive over TLS (or plain TCP when no configuration is given).
class HttpServer : public QObject {
    Q_OBJECT
public:
    HttpServer(std::optional<QSslConfiguration> tls, Handler handler, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    QString errorString() const;

private:
    void _accept();

    QTcpServer* _server = nullptr;
    Handler _handler;
};

} // namespace vendorsim
