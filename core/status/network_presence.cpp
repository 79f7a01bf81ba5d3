/*
 * Decides whether a host name resolves in time, and uses that as the test for a working network. A
 * lookup and a timer race to settle one promise, and the coroutine waits for whichever comes
 * first.
 */
#include "core/status/network_presence.h"

#include "core/system/endpoints.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHostInfo>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace orvik {

QCoro::Task<bool> resolvesWithin(QString host, std::chrono::milliseconds timeout) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    // The first caller wins; the check keeps the loser from adding a second result to a finished
    // promise.
    const auto finish = [promise](bool value) {
        if (promise->future().isFinished())
            return;
        promise->addResult(value);
        promise->finish();
    };
    // Callbacks die with this frame, so a late answer after the timeout goes nowhere.
    QObject context;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &context, [finish] { finish(false); });
    timer.start(timeout);
    const int id = QHostInfo::lookupHost(host, &context, [finish](const QHostInfo& info) {
        finish(info.error() == QHostInfo::NoError && !info.addresses().isEmpty());
    });
    const bool ok = co_await answer;
    // After a timeout the lookup may still be running, so it is cancelled here.
    QHostInfo::abortHostLookup(id);
    co_return ok;
}

QCoro::Task<bool> defaultHasNetwork() {
    using namespace std::chrono_literals;
    return resolvesWithin(Endpoints::current().vendorDomain, 5s);
}

} // namespace orvik
