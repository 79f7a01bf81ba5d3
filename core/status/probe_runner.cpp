/*
 * Tests from this device whether one host can be reached, by a bare TCP connection or a full HTTPS
 * exchange. `runProbe` refuses a bad port, picks the method and turns any exception into false.
 * Both methods wait on signals with timers running beside them: the TCP one settles a promise, the
 * HTTPS one aborts its reply, which ends the wait.
 */
#include "core/status/probe_runner.h"

#include "core/system/http.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace orvik {

namespace {

QCoro::Task<bool> tcpProbe(Probe probe, ProbeTimeouts t) {
    // Settled by whichever comes first: connected, an error, the connect timeout.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> outcome = promise->future();
    // Connecting, failing and timing out can follow one another, so calls after the first are
    // ignored.
    const auto finish = [promise](bool value) {
        if (promise->future().isFinished())
            return;
        promise->addResult(value);
        promise->finish();
    };
    QTcpSocket socket;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &socket, [finish] { finish(false); });
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [finish] { finish(true); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, [finish] { finish(false); });
    timer.start(t.connect);
    // The cast loses nothing, because `runProbe` has already limited the port to 1–65535.
    socket.connectToHost(probe.host, quint16(probe.port));
    const bool ok = co_await outcome;
    timer.stop();
    socket.abort();
    co_return ok;
}

// The probe's URL, or an invalid one when the path would move the request elsewhere.
QUrl probeUrl(const Probe& probe) {
    // Host, port and path are joined as text and parsed again, so the path can change what the
    // other parts mean. With port 443 and path ":8443/", the parsed port is 8443, the comparison
    // below fails and an invalid URL is returned.
    QString text = QStringLiteral("https://") + probe.host;
    if (probe.port != 443)
        text += QLatin1Char(':') + QString::number(probe.port);
    text += probe.path.value_or(QStringLiteral("/"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != probe.host ||
        url.port(443) != probe.port || !url.userInfo().isEmpty())
        return {};
    return url;
}

// True when the exchange itself broke. Codes 1–199 are Qt's connection and proxy errors, including
// the cancel that `abort` causes. An HTTP 404 arrives as ContentNotFoundError (203), so it still
// counts as an answer.
bool transportFailed(QNetworkReply::NetworkError e) {
    const int code = int(e);
    // Qt reports an HTTP 400 as ProtocolInvalidOperationError: that is an answer, so reachable.
    return (code >= 1 && code <= 199) || e == QNetworkReply::ProtocolFailure;
}

QCoro::Task<bool> httpsProbe(Probe probe, ProbeTimeouts t) {
    const QUrl url = probeUrl(probe);
    if (!url.isValid())
        co_return false;

    // A fresh client per probe: no shared connection or TLS session between probes.
    auto* client = new QNetworkAccessManager;
    // The platform's certificate rules (plus a dev build's extra CAs, none in release builds).
    QNetworkRequest request = vendorRequest(url);
    QPointer<QNetworkReply> reply = client->get(request);

    // Shared with the timer callbacks, so they can set it without relying on this frame.
    auto timedOut = std::make_shared<bool>(false);
    const auto makeTimer = [&](std::chrono::milliseconds d) {
        // Owned by the reply, so the timers go when it does.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(d);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            if (reply)
                reply->abort();
        });
        return timer;
    };
    // The phases follow one another: open, then head, then body, with the connect limit running
    // inside the open one. With the default values a slow but successful probe can take up to
    // about 24 seconds.
    QTimer* openTimer = makeTimer(t.open);
    QTimer* connectTimer = makeTimer(t.connect);
    QTimer* headTimer = makeTimer(t.head);
    QTimer* bodyTimer = makeTimer(t.body);
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, connectTimer, [connectTimer] {
        if (!connectTimer->isActive())
            connectTimer->start();
    });
    QObject::connect(reply, &QNetworkReply::encrypted, openTimer, [=] {
        openTimer->stop();
        connectTimer->stop();
        headTimer->start();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, bodyTimer, [=] {
        // Metadata can change before a status is known, and more than once. The body limit starts
        // with the first valid status and is not restarted later.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !bodyTimer->isActive()) {
            openTimer->stop();
            connectTimer->stop();
            headTimer->stop();
            bodyTimer->start();
        }
    });
    // The body is read and thrown away as it comes.
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply] {
        if (reply)
            reply->skip(reply->bytesAvailable());
    });
    openTimer->start();

    // The wait has no limit of its own; a timer's `abort` finishes the reply and so ends it.
    if (!reply->isFinished())
        co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(-1));

    bool reachable = false;
    if (reply) {
        // A status alone is not enough: a reply cut off or timed out in its body already has one.
        reachable = !*timedOut && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
                    !transportFailed(reply->error());
        // Deletion is deferred because the coroutine may be resumed from inside one of the reply's
        // own signals.
        reply->deleteLater();
    }
    // Close every connection of this client now rather than leaving it idle.
    client->clearConnectionCache();
    client->deleteLater();
    co_return reachable;
}

} // namespace

QCoro::Task<bool> runProbe(Probe probe, ProbeTimeouts timeouts) {
    // Port 0 passes `Probe::fromJson` and is turned down here.
    if (probe.port < 1 || probe.port > 65535)
        co_return false;
    try {
        // The `co_await` must stay inside the `try`: returning the task unawaited would let its
        // exceptions escape.
        if (probe.https)
            co_return co_await httpsProbe(std::move(probe), timeouts);
        co_return co_await tcpProbe(std::move(probe), timeouts);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> defaultProbeRunner(Probe probe) { return runProbe(std::move(probe), ProbeTimeouts{}); }

} // namespace orvik
