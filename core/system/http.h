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

// Largest answer bodies the hub reads. A body past its limit is not read further: the
// exchange ends as `tooLarge`, which each client treats as it treats an unusable answer.
inline constexpr qint64 kMaxCatalogBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxCatalogSignatureBytes = 512;   // 88 base64 characters and some room
inline constexpr qint64 kMaxStatusAnswerBytes = 512 * 1024; // status, history, incidents, probes, reports
inline constexpr qint64 kMaxAdminAnswerBytes = 512 * 1024;  // admin API and the sign-in token answer

struct HttpResponse {
    // answered: a whole answer arrived (any status); failed: no answer, or one whose body
    // broke off; tooLarge: the body (declared or received) passed the caller's limit.
    enum class Outcome { answered, timedOut, failed, tooLarge };
    Outcome outcome = Outcome::failed;
    int status = 0;           // HTTP status when answered
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;        // transport error, for diagnostics only
    bool answered() const { return outcome == Outcome::answered; }
    bool timedOut() const { return outcome == Outcome::timedOut; }
    bool tooLarge() const { return outcome == Outcome::tooLarge; }
};

// Sends one request and reads the whole answer, with a real deadline on the whole
// exchange (the reply is aborted when it passes). `verb` is "GET", "POST", ...
// A body longer than `maxBodyBytes` (by its Content-Length or by what arrived) aborts the
// reply at once.
QCoro::Task<HttpResponse> httpExchange(QNetworkAccessManager& client, QNetworkRequest request,
                                       QByteArray verb, QByteArray body,
                                       std::chrono::milliseconds deadline,
                                       qint64 maxBodyBytes = kMaxStatusAnswerBytes);

} // namespace orvik
