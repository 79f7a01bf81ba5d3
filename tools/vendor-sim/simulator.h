/*
 * Declares one QObject that holds both the request handlers and all the state they share. The
 * handlers return an HttpResponse by value. The status handlers work straight from the loaded
 * scenario document on each request, so their answers follow whatever _scenario holds at that
 * moment. Accepted reports collect in memory, and the probe handler consults the fault table and
 * logs its own result.
 */
#pragma once

#include "faults.h"
#include "http_server.h"
#include "scenario.h"
#include "tls_material.h"
#include "wire.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTemporaryDir>

#include <deque>
#include <optional>
#include <vector>

class QTcpServer;

namespace vendorsim {

struct Options {
    QString scenario = QStringLiteral("default");
    quint16 port = 0;
    QString vendorFile;
    QString tokenPrefix = QStringLiteral("ohs");
    bool verbose = false;
};

// The vendor's services on one HTTPS port: status and admin API, download area, OpenID
// Connect provider, plus the "/__sim/" control API; and the probe targets on ports of their own.
class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(Options options, QObject* parent = nullptr);
    void start();  // throws std::runtime_error
    quint16 port() const;

private:
    struct Session {
        QString subject;
        QString name;
        QDateTime expiresAt;
    };
    struct AuthRequest {
        QString clientId, redirectUri, challenge, state, nonce, scope;
        QDateTime created;
    };
    // Keeps its AuthRequest by value, so a code carries the client, redirect, challenge and nonce
    // with it and does not depend on an entry in _pending.
    struct Code {
        AuthRequest request;
        QString subject, name;
        QDateTime expiresAt;
        bool used = false;
    };

    HttpResponse _handle(const HttpRequest& req);
    QString _endpointOf(const HttpRequest& req, QByteArray* allowed) const;
    HttpResponse _dispatch(const QString& endpoint, const HttpRequest& req, const std::optional<Fault>& fault);
    HttpResponse _faultAnswer(const QString& endpoint, const Fault& fault) const;
    void _log(const HttpRequest& req, const QString& endpoint, const std::optional<Fault>& fault, int status);
    void _loadScenario(const Scenario& s);
    QString _base() const;
    void _journal(const QString& source, const QString& level, const QString& text);

    // status API
    HttpResponse _status();
    HttpResponse _history(const HttpRequest& req);
    HttpResponse _incidents(const HttpRequest& req);
    HttpResponse _probes();
    HttpResponse _reports(const HttpRequest& req);
    // Checked first by the five status API handlers, before any parameter or body is examined.
    // _probeAnswer() does not check it, so probe targets still answer while the status service is
    // down.
    bool _statusDown() const;
    HttpResponse _probeAnswer(const HttpRequest& req);

    // download area
    void _buildCatalog();
    QByteArray _catalogBytesAt(const QDateTime& issuedAt) const;
    QByteArray _sign(const QByteArray& bytes) const;
    void _prepareOlder();
    HttpResponse _catalog(const std::optional<Fault>& fault);
    HttpResponse _signature();
    HttpResponse _file(const HttpRequest& req, const std::optional<Fault>& fault);

    // admin API
    std::optional<Session> _session(const HttpRequest& req, HttpResponse* refusal);
    HttpResponse _adminServer(const HttpRequest& req);
    HttpResponse _adminLog(const HttpRequest& req);
    HttpResponse _adminActions(const HttpRequest& req);
    HttpResponse _signIn(const HttpRequest& req);
    HttpResponse _signOut(const HttpRequest& req);
    Json _serverJson() const;

    // OpenID Connect provider
    HttpResponse _oidcAuth(const HttpRequest& req);
    HttpResponse _oidcDecide(const HttpRequest& req);
    HttpResponse _oidcToken(const HttpRequest& req);
    HttpResponse _oidcDiscovery() const;
    HttpResponse _oidcJwks() const;
    HttpResponse _redirectWithCode(const AuthRequest& ar, const QString& who);
    QByteArray _idToken(const Code& code) const;
    std::optional<Json> _verifyIdToken(const QByteArray& token, QString* why) const;
    Json _account(const QString& who) const;

    // control API
    HttpResponse _control(const HttpRequest& req);
    HttpResponse _site() const;

    Options _options;
    TlsMaterial _tls;
    // QTemporaryDir removes the directory and its contents when the Simulator is destroyed, so
    // paths inside it must not be used after that.
    QTemporaryDir _dir;
    QByteArray _catalogPk, _catalogSk, _idPk, _idSk;
    HttpServer* _main = nullptr;
    // This pointer and _probeTcp begin as null and _probes() dereferences both, so they must be
    // set before that handler can run.
    HttpServer* _probeHttps = nullptr;
    QTcpServer* _probeTcp = nullptr;
    quint16 _closedPort = 0;
    QDateTime _startedAt;

    // Incident times in the document are ages in minutes, turned into timestamps per request. An
    // incident with startedMinutesAgo 90 therefore reads as begun 90 minutes ago however long the
    // simulator has been running.
    Scenario _scenario;
    FaultTable _faults;
    std::deque<Json> _requests;
    qint64 _seq = 0;
    // Oldest first. _reports() appends the whole body with its arrival time, and only after every
    // check has passed.
    std::vector<Json> _reportsReceived;
    std::vector<Json> _oidcLog;

    Json _products;             // catalog products as served (with urls and digests)
    QDateTime _issuedAt;        // of the current catalog
    QDateTime _lastServedIssuedAt;
    QByteArray _catalogBytes, _catalogSig, _olderBytes, _olderSig;
    QHash<QString, qint64> _files;  // every installer file name served in this run -> size

    Json _server;                   // the owner's server, mutable by actions
    std::vector<Json> _journalLines;  // newest last
    QDateTime _lastIpChange;
    int _ipSerial = 0;
    QHash<QString, Session> _sessions;
    QHash<QString, AuthRequest> _pending;
    QHash<QString, Code> _codes;
};

Json apiError(const QString& code, const QString& message);
// The HTTP status and the code in the body are independent: _reports() answers 415 with the code
// BAD_REQUEST.
HttpResponse apiErrorResponse(int status, const QString& code, const QString& message);

} // namespace vendorsim
