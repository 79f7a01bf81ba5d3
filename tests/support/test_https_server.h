#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

namespace orvik::test {

struct TestRequest {
    QByteArray method;
    QByteArray target;                    // path with query, as sent
    QByteArray path;                      // without query
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

struct TestResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;         // wait before answering
    bool hang = false;       // never answer (the client's deadline must end it)
    bool hangBody = false;   // send the head (and any body given), then nothing more
    qint64 contentLength = -1; // claimed length; -1: the body's real size
    // Large bodies: `streamSize` bytes produced by `streamChunk(offset, maxLen)`, sent as
    // the client reads them (never held whole).
    qint64 streamSize = -1;
    std::function<QByteArray(qint64 offset, qint64 maxLen)> streamChunk;
    bool closeAfterBody = false; // close the connection after the bytes (e.g. truncated)
    bool noContentLength = false; // no length in the head: the body ends when the connection closes

    static TestResponse json(const QByteArray& body, int status = 200);
    static TestResponse text(const QByteArray& body, int status = 200);
};

using TestHandler = std::function<TestResponse(const TestRequest&)>;

// A small HTTP/1.1 server on 127.0.0.1 for component tests, over TLS with the test CA
// (or plain TCP). Routes by exact path; unknown paths answer 404.
class TestHttpsServer : public QObject {
    Q_OBJECT
public:
    explicit TestHttpsServer(bool tls = true, QObject* parent = nullptr);
    ~TestHttpsServer() override;

    quint16 port() const;
    // "https://localhost:PORT/" (or http://).
    QString baseUrl() const;
    QUrl url(const QString& pathAndQuery) const;

    void route(const QByteArray& path, TestHandler handler);
    void setFallback(TestHandler handler);

    const QList<TestRequest>& requests() const { return _requests; }
    int requestCount(const QByteArray& path) const;
    void clearRequests() { _requests.clear(); }

    // Closes every open connection (a hanging request ends as a network error).
    void dropConnections();

private:
    class Connection;
    void _onConnection();
    void _dispatch(Connection* c, const TestRequest& r);

    bool _tls;
    std::unique_ptr<QTcpServer> _server;
    QMap<QByteArray, TestHandler> _routes;
    TestHandler _fallback;
    QList<TestRequest> _requests;
    QList<Connection*> _connections;
};

} // namespace orvik::test
