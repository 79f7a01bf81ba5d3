#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <chrono>

class QNetworkAccessManager;

namespace orvik {

// The TLS rules of every vendor request: the system's CAs plus the dev build's extra ones.
// One configuration for all requests of a client (the client caches a connection per host
// with the configuration of its first request).
QSslConfiguration hubSslConfiguration();

// A request to the vendor: TLS configuration applied, redirects not followed (a 3xx is
// simply a non-200 answer), no cache.
QNetworkRequest vendorRequest(const QUrl& url);

struct HttpResponse {
    // answered: a whole answer arrived (any status); failed: no answer, or one whose body
    // broke off.
    enum class Outcome { answered, timedOut, failed };
    Outcome outcome = Outcome::failed;
    int status = 0;           // HTTP status when answered
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;        // transport error, for diagnostics only
    bool answered() const { return outcome == Outcome::answered; }
    bool timedOut() const { return outcome == Outcome::timedOut; }
};

// Sends one request and reads the whole answer, with a real deadline on the whole
// exchange (the reply is aborted when it passes). `verb` is "GET", "POST", ...
QCoro::Task<HttpResponse> httpExchange(QNetworkAccessManager& client, QNetworkRequest request,
                                       QByteArray verb, QByteArray body,
                                       std::chrono::milliseconds deadline);

} // namespace orvik
