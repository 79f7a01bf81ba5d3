#include "core/system/http.h"

#include "core/system/endpoints.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace orvik {

QSslConfiguration hubSslConfiguration() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const auto& extra = Endpoints::current().caCertificates;
    if (!extra.isEmpty()) {
        auto cas = config.caCertificates();
        cas.append(extra);
        config.setCaCertificates(cas);
    }
    return config;
}

QNetworkRequest vendorRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(hubSslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

QCoro::Task<HttpResponse> httpExchange(QNetworkAccessManager& client, QNetworkRequest request,
                                       QByteArray verb, QByteArray body,
                                       std::chrono::milliseconds deadline, qint64 maxBodyBytes) {
    QPointer<QNetworkReply> reply =
        client.sendCustomRequest(request, verb, body.isEmpty() && verb == "GET" ? QByteArray() : body);
    auto timedOut = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    // Checked at the head (the declared length) and at every arrival (what the reply holds):
    // an oversized body is never taken in whole, nor parsed.
    auto checkSize = [reply, tooLarge, maxBodyBytes] {
        if (!reply || *tooLarge)
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool over = (declared.isValid() && declared.toLongLong() > maxBodyBytes) ||
                          reply->bytesAvailable() > maxBodyBytes;
        if (over) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });
    timer.start(deadline);

    if (!reply->isFinished())
        co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(-1));
    timer.stop();
    checkSize(); // a reply that finished before any signal was seen

    HttpResponse r;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(),
                                                                   [](QNetworkReply* p) { p->deleteLater(); });
    if (*timedOut) {
        r.outcome = HttpResponse::Outcome::timedOut;
        r.error = QNetworkReply::TimeoutError;
        co_return r;
    }
    if (*tooLarge) {
        r.outcome = HttpResponse::Outcome::tooLarge;
        r.error = QNetworkReply::OperationCanceledError;
        co_return r;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    r.error = reply->error();
    r.errorText = reply->errorString();
    // An answer whose body broke off (connection or protocol error after the head) is a
    // failed exchange, not an answer: its body is not the whole body.
    // (Qt reports an HTTP 400 as ProtocolInvalidOperationError: that one is an answer.)
    const int code = int(r.error);
    const bool brokeOff = (code >= 1 && code <= 199) || r.error == QNetworkReply::ProtocolFailure;
    if (status.isValid() && !brokeOff) {
        r.outcome = HttpResponse::Outcome::answered;
        r.status = status.toInt();
        r.body = reply->readAll();
    }
    co_return r;
}

} // namespace orvik
