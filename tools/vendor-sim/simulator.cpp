/*
 * Runs the vendor's web services on loopback. start makes the certificates and signing keys, opens
 * the ports, loads the scenario and finally writes the vendor file that tells a client where to
 * connect and which keys to expect. From then on requests to the main server enter _handle: it
 * names the endpoint, looks for a fault, lets _dispatch call the handler, bends the response to
 * the fault and logs the exchange. Loading a scenario resets the state that handlers work on, such
 * as _server and the journal.
 */
#include "simulator.h"

#include "payload.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace vendorsim {
namespace {

// Once the request log is longer than this, its oldest entry is dropped.
constexpr size_t maxLogged = 5000;

} // namespace

Json apiError(const QString& code, const QString& message) {
    return Json{{"error", {{"code", toStd(code)}, {"message", toStd(message)}}}};
}

HttpResponse apiErrorResponse(int status, const QString& code, const QString& message) {
    HttpResponse r = HttpResponse::json(status, dump(apiError(code, message)));
    // HTTP requires a 401 to name the scheme by which the client can authenticate.
    if (status == 401)
        r.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"orvik\"");
    return r;
}

Simulator::Simulator(Options options, QObject* parent) : QObject(parent), _options(std::move(options)) {}

// Gives 0 until start has created the main server.
quint16 Simulator::port() const { return _main ? _main->port() : 0; }

// Ends in a slash, so callers append paths without a leading one, as in _base() + "oidc".
QString Simulator::_base() const { return QStringLiteral("https://localhost:%1/").arg(port()); }

// The order matters. sodium_init comes before the key pairs, and the main server listens before
// the vendor file is written, because _base() needs the real port. With a port option of 0 the
// system picks that port, so it is unknown until then.
void Simulator::start() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to start");
    _startedAt = QDateTime::currentDateTimeUtc();
    if (!_dir.isValid())
        throw std::runtime_error("cannot make a private temporary folder");
    _tls = TlsMaterial::generate();
    const QString caPath = _dir.filePath("ca.pem");
    {
        // The enclosing block closes the file, so its content is flushed before the path is handed
        // out in the vendor file.
        QFile ca(caPath);
        if (!ca.open(QIODevice::WriteOnly) || ca.write(_tls.caPem) != _tls.caPem.size())
            throw std::runtime_error("cannot write " + caPath.toStdString());
    }
    auto keyPair = [](QByteArray& pk, QByteArray& sk) {
        pk.resize(crypto_sign_PUBLICKEYBYTES);
        sk.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    };
    // Catalog and identity have separate keys. Both are new on each start, so a vendor file from
    // an earlier run no longer fits.
    keyPair(_catalogPk, _catalogSk);
    keyPair(_idPk, _idSk);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The server's own certificate has to come first, followed by the authority that issued it.
    tls.setLocalCertificateChain({QSslCertificate(_tls.serverCertPem), QSslCertificate(_tls.caPem)});
    tls.setPrivateKey(QSslKey(_tls.serverKeyPem, QSsl::Ec));
    // This is the server side: clients are not asked for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);

    _main = new HttpServer(tls, [this](const HttpRequest& r) { return _handle(r); }, this);
    if (!_main->listen(QHostAddress::LocalHost, _options.port))
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(_options.port) + ": " +
                                 _main->errorString().toStdString());
    _probeHttps = new HttpServer(tls, [this](const HttpRequest& r) { return _probeAnswer(r); }, this);
    _probeTcp = new QTcpServer(this);
    // Port 0 lets the system choose free ports for the probes.
    if (!_probeHttps->listen(QHostAddress::LocalHost, 0) || !_probeTcp->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot open the probe ports");
    connect(_probeTcp, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* s = _probeTcp->nextPendingConnection()) {
            // A bare TCP connection has no HTTP request, so one is made up for the log, with a
            // path such as "tcp:50123". The status 0 is logged as null.
            HttpRequest r;
            r.method = "CONNECT";
            r.path = QStringLiteral("tcp:%1").arg(_probeTcp->serverPort());
            _log(r, "probe-tcp", std::nullopt, 0);
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            // The socket is the timer's context object. If the peer hangs up within the two
            // seconds, the socket is deleted and the timer call is dropped with it.
            QTimer::singleShot(2000, s, [s] { s->disconnectFromHost(); });
        }
    });
    // A port that refuses connections: bound, never listening. Held for the simulator's life,
    // so no other process on the machine can take it and make the "closed" probes open.
    _closedHolder = new QTcpSocket(this);
    if (!_closedHolder->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
        throw std::runtime_error("cannot hold the closed probe port");
    _closedPort = _closedHolder->localPort();

    _loadStandins();
    _loadScenario(Scenario::load(_options.scenario));

    const Json vendor{{"vendorDomain", "localhost"},
                      {"statusApiBase", toStd(_base() + "api/v1/")},
                      {"catalogBase", toStd(_base() + "downloads/")},
                      {"oidcIssuer", toStd(_base() + "oidc")},
                      {"siteUrl", toStd(_base())},
                      {"ownerTokenPrefix", toStd(_options.tokenPrefix)},
                      {"caCertificates", Json::array({toStd(QDir(caPath).absolutePath())})},
                      {"catalogKeys", {{"dev-local", b64url(_catalogPk).toStdString()}}}};
    // QSaveFile puts the file in place only on commit, so a reader finds either the previous file
    // or the complete new one. Written last, it appears when the ports are already open.
    QSaveFile out(_options.vendorFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(dumpPretty(vendor)) < 0 || !out.commit())
        throw std::runtime_error("cannot write the vendor file " + _options.vendorFile.toStdString());
}

void Simulator::_loadStandins() {
    if (_options.installers.isEmpty())
        return;
    auto read = [this](const char* name) {
        QFile f(QDir(_options.installers).filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + f.fileName().toStdString() + " (--installers)");
        return f.readAll();
    };
    _standin.setup = read("standin_setup.exe");
    _standin.program = read("standin_app.exe");
    _standin.uninstaller = read("standin_uninstaller.exe");
}

// Turns the scenario's relative times into fixed ones, counted from the moment of loading. Loading
// the same scenario later therefore gives later times.
void Simulator::_loadScenario(const Scenario& s) {
    _scenario = s;
    const Json& owner = s.doc["owner"];
    const Json& srv = owner["server"];
    // _server is a working copy, so changes to it leave the document in _scenario as loaded.
    _server = srv;
    // A value of 30 becomes the time half an hour before loading. A missing or non-numeric value
    // gives null, so the key is present either way.
    if (srv.contains("ipChangedMinutesAgo") && srv["ipChangedMinutesAgo"].is_number())
        _server["ipChangedAt"] = minutesAgo(srv["ipChangedMinutesAgo"].get<double>());
    else
        _server["ipChangedAt"] = nullptr;
    _server.erase("ipChangedMinutesAgo");
    // If the scenario has no units, the lookup adds a null entry and the loop runs zero times.
    for (Json& u : _server["units"]) {
        if (u.contains("sinceMinutesAgo"))
            u["since"] = minutesAgo(u["sinceMinutesAgo"].get<double>());
        u.erase("sinceMinutesAgo");
    }
    _lastIpChange = QDateTime();
    _journalLines.clear();
    if (owner.contains("log"))
        for (const Json& l : owner["log"]) {
            // A line without "minutesAgo" gets the time of loading.
            Json line{{"at", minutesAgo(l.value("minutesAgo", 0.0))},
                      {"source", l.value("source", "system")},
                      {"level", l.value("level", "info")},
                      {"text", l.value("text", "")}};
            _journalLines.push_back(line);
        }
    // Comparing times as text gives the right order only while they share one fixed format. Lines
    // with equal times keep their order from the scenario.
    std::stable_sort(_journalLines.begin(), _journalLines.end(),
                     [](const Json& a, const Json& b) { return a["at"].get<std::string>() < b["at"].get<std::string>(); });
    _buildCatalog();
    // Drops sign-ins that still wait for a choice; a form opened before this gets the expired
    // page.
    _pending.clear();
}

void Simulator::_journal(const QString& source, const QString& level, const QString& text) {
    _journalLines.push_back(Json{{"at", iso(QDateTime::currentDateTimeUtc())},
                                 {"source", toStd(source)},
                                 {"level", toStd(level)},
                                 {"text", toStd(text)}});
    // One line is added per call, so removing the oldest one is enough to hold the limit.
    if (_journalLines.size() > 1000)
        _journalLines.erase(_journalLines.begin());
}

// Returns the endpoint name, "method" when the path exists but not for this method, or "unknown".
// Only "method" fills allowed, which must not be null.
QString Simulator::_endpointOf(const HttpRequest& req, QByteArray* allowed) const {
    struct Route {
        const char* path;
        const char* method;
        const char* endpoint;
    };
    static const Route routes[] = {
        {"/api/v1/status", "GET", "status"},
        {"/api/v1/history", "GET", "history"},
        {"/api/v1/incidents", "GET", "incidents"},
        {"/api/v1/probes", "GET", "probes"},
        {"/api/v1/reports", "POST", "reports"},
        {"/api/v1/admin/server", "GET", "admin-server"},
        {"/api/v1/admin/log", "GET", "admin-log"},
        {"/api/v1/admin/actions", "POST", "admin-actions"},
        {"/api/v1/auth/orvikid", "POST", "auth-orvikid"},
        {"/api/v1/auth/logout", "POST", "auth-logout"},
        {"/downloads/catalog.json", "GET", "catalog"},
        {"/downloads/catalog.json.sig", "GET", "signature"},
        {"/oidc/auth", "GET", "oidc-auth"},
        {"/oidc/auth/decide", "POST", "oidc-auth"},
        {"/oidc/token", "POST", "oidc-token"},
        {"/oidc/.well-known/openid-configuration", "GET", "oidc-discovery"},
        {"/oidc/jwks", "GET", "oidc-jwks"},
        {"/", "GET", "site"},
    };
    // HEAD is routed like GET, so it reaches the same handlers and the same faults.
    QByteArray method = req.method == "HEAD" ? QByteArray("GET") : req.method;
    // Matched by prefix because the file name varies. The comma expression sets allowed and then
    // yields "method".
    if (req.path.startsWith(u"/downloads/files/"))
        return method == "GET" ? QStringLiteral("files") : (*allowed = "GET", QStringLiteral("method"));
    // The first row with the path decides. A second row for the same path with another method
    // would not be reached, so each path can have one method here.
    for (const Route& r : routes)
        if (req.path == QLatin1String(r.path)) {
            if (method == r.method)
                return QString::fromLatin1(r.endpoint);
            *allowed = r.method;
            return QStringLiteral("method");
        }
    return QStringLiteral("unknown");
}

HttpResponse Simulator::_handle(const HttpRequest& req) {
    // Control requests leave before the fault lookup and the log, so steering the simulator
    // neither meets a fault nor adds an entry here.
    if (req.path.startsWith(u"/__sim/") || req.path == u"/__sim")
        return _control(req);
    QByteArray allowed;
    const QString endpoint = _endpointOf(req, &allowed);
    // An endpoint name outside the fault table gets no fault.
    std::optional<Fault> fault = FaultTable::endpoints().contains(endpoint) ? _faults.take(endpoint) : std::nullopt;
    HttpResponse r;
    if (endpoint == "method") {
        r = req.path.startsWith(u"/api/") ? apiErrorResponse(405, "BAD_REQUEST", "Метод не поддерживается")
                                          : HttpResponse::text(405, "Method Not Allowed\n");
        r.headers.emplace_back("Allow", allowed);
    } else if (endpoint == "unknown") {
        r = req.path.startsWith(u"/api/") ? apiErrorResponse(404, "NOT_FOUND", "Нет такого ресурса")
                                          : HttpResponse::text(404, "Not Found\n");
    } else if (fault && (fault->kind == "status" || fault->kind == "not-json")) {
        // These two kinds replace the handler, so it has no side effects: a token request answered
        // this way leaves its code unspent. The other kinds let the handler run and change its
        // response afterwards.
        r = _faultAnswer(endpoint, *fault);
    } else {
        try {
            r = _dispatch(endpoint, req, fault);
        } catch (const std::exception& e) {
            // A hand-written scenario with a value of the wrong type: say so instead of dying.
            r = apiErrorResponse(500, "SIM_SCENARIO", QStringLiteral("vendor-sim: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (fault) {
        // Added to any delay that the handler has already set.
        r.delayMs += fault->delayMs;
        if (fault->kind == "hang")
            r.hang = true;
        const qint64 total = r.stream ? r.stream->size() : r.body.size();
        if (fault->kind == "truncate" || fault->kind == "stall") {
            // A body of 1001 bytes is cut at 500. "truncate" closes the connection there, while
            // "stall" does not set that flag.
            r.cutAt = total / 2;
            r.closeAtCut = fault->kind == "truncate";
        }
        // Trailing spaces are legal after a JSON value, so a JSON body grows by 4 MiB and still
        // parses. Streamed bodies are left alone.
        if (fault->kind == "oversize" && !r.stream)
            r.body += QByteArray(4 * 1024 * 1024, ' ');
    }
    // Logged after the fault is applied, so the entry has the final status. A hanging request is
    // passed as 0 and logged as null.
    _log(req, endpoint, fault, r.hang ? 0 : r.status);
    if (_options.verbose)
        std::fprintf(stderr, "%s %s -> %d%s\n", req.method.constData(), req.target.constData(), r.status,
                     fault ? qPrintable(" [" + fault->kind + "]") : "");
    return r;
}

HttpResponse Simulator::_dispatch(const QString& e, const HttpRequest& req, const std::optional<Fault>& fault) {
    if (e == "status") return _status();
    if (e == "history") return _history(req);
    if (e == "incidents") return _incidents(req);
    if (e == "probes") return _probes();
    if (e == "reports") return _reports(req);
    if (e == "admin-server") return _adminServer(req);
    if (e == "admin-log") return _adminLog(req);
    if (e == "admin-actions") return _adminActions(req);
    if (e == "auth-orvikid") return _signIn(req);
    if (e == "auth-logout") return _signOut(req);
    if (e == "catalog") return _catalog(fault);
    if (e == "signature") return _signature();
    if (e == "files") return _file(req, fault);
    // Two routes share this name, and the method tells them apart. HEAD goes with GET.
    if (e == "oidc-auth") return req.method == "POST" ? _oidcDecide(req) : _oidcAuth(req);
    if (e == "oidc-token") return _oidcToken(req);
    if (e == "oidc-discovery") return _oidcDiscovery();
    if (e == "oidc-jwks") return _oidcJwks();
    // Whatever is not named above ends here. A route added to the table without a line in this
    // list would answer with the site page.
    return _site();
}

HttpResponse Simulator::_faultAnswer(const QString& endpoint, const Fault& fault) const {
    if (fault.kind == "not-json")
        return HttpResponse::text(200,
                                  "<!DOCTYPE html><html><head><title>Техработы</title></head><body><h1>"
                                  "Сервис на обслуживании</h1><p>Попробуйте позже.</p></body></html>\n",
                                  "text/html; charset=utf-8");
    // These endpoints answer with the API's error shape. The "auth" prefix does not catch
    // "oidc-auth", which falls through to the plain text at the end.
    if (endpoint.startsWith(u"admin") || endpoint.startsWith(u"auth") || endpoint == "status" ||
        endpoint == "history" || endpoint == "incidents" || endpoint == "probes" || endpoint == "reports") {
        // With neither code nor message the body is empty but still labelled JSON, which tests a
        // client that parses before it looks at the length.
        if (fault.code.isEmpty() && fault.message.isEmpty())
            return HttpResponse::text(fault.status, "", "application/json; charset=utf-8");
        return apiErrorResponse(fault.status, fault.code, fault.message);
    }
    // The token endpoint has its own error shape, the same two fields that tokenError sends.
    if (endpoint == "oidc-token")
        return HttpResponse::json(fault.status, dump(Json{{"error", "server_error"},
                                                          {"error_description", "temporarily unavailable"}}));
    return HttpResponse::text(fault.status, "Error " + QByteArray::number(fault.status) + "\n");
}

void Simulator::_log(const HttpRequest& req, const QString& endpoint, const std::optional<Fault>& fault, int status) {
    Json headers = Json::object();
    for (const auto& [k, v] : req.headers) {
        const std::string key = k.toStdString();
        // A header that came more than once is joined into one value, in order of arrival: "a" and
        // "b" become "a, b".
        headers[key] = headers.contains(key) ? headers[key].get<std::string>() + ", " + v.toStdString() : v.toStdString();
    }
    Json e{{"seq", ++_seq},
           {"at", iso(QDateTime::currentDateTimeUtc())},
           {"endpoint", toStd(endpoint)},
           {"connection", req.connection},
           {"method", req.method.toStdString()},
           {"path", req.target.isEmpty() ? toStd(req.path) : req.target.toStdString()},
           {"headers", headers}};
    // Stateless makes a sequence cut off at the end of the body count as an error instead of being
    // held for more input. Bodies that are not valid UTF-8 are logged as base64, because a JSON
    // string cannot hold them.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(req.body);
    if (utf8.hasError())
        e["bodyBase64"] = req.body.toBase64().toStdString();
    else
        e["body"] = toStd(text);
    e["fault"] = fault ? Json(toStd(fault->kind)) : Json(nullptr);
    e["status"] = status ? Json(status) : Json(nullptr);
    _requests.push_back(std::move(e));
    // The sequence number keeps counting when old entries go, so the first number left shows how
    // many were dropped.
    if (_requests.size() > maxLogged)
        _requests.pop_front();
}

HttpResponse Simulator::_site() const {
    return HttpResponse::text(
        200,
        "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>Orvik</title></head>"
        "<body style=\"background:#0b0d12;color:#e8eaf0;font-family:system-ui\"><h1>Orvik</h1>"
        "<p>Локальный стенд поставщика · Local vendor simulator</p>"
        "<p><a href=\"/api/v1/status\">status</a> · <a href=\"/downloads/catalog.json\">catalog</a> · "
        "<a href=\"/__sim/\">/__sim/</a></p></body></html>\n",
        "text/html; charset=utf-8");
}

} // namespace vendorsim
