/*
 * Builds the status data that the tests feed in and answers the status API from it in place of a
 * server. The free functions make values with healthy defaults, which a test stores in the fake's
 * fields; each data call then waits out `delay` and returns a copy of its field or throws
 * ApiFailure. Fields are read after the wait, so changing one during a delayed call changes that
 * call's answer.
 */
#pragma once

#include "core/status/status_api.h"
#include "core/status/status_controller.h"
#include "core/system/api_failure.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <optional>
#include <ostream>

// Readable test output.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace orvik::test {

// Local time of these tests: UTC+3 all year (TZ is set by the fixture).
inline QDateTime local(int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
}

// Healthy everywhere unless told otherwise. An empty `russia` is not the same as
// SvcState::unknown: the first means no check from Russia, the second a check without data.
inline ServiceStatus service(const QString& id, SvcState server, std::optional<SvcState> russia = SvcState::ok,
                             std::optional<qint64> latency = 48) {
    ServiceStatus s;
    s.id = id;
    s.name = LocalText{QStringLiteral("Сервис ") + id, QStringLiteral("Service ") + id};
    s.server = server;
    s.russia = russia;
    s.latencyMs = latency;
    return s;
}

// Without `end` the incident is still open.
inline Incident incident(const QString& id, const QString& serviceId, SvcState kind, QDateTime start,
                         std::optional<QDateTime> end = std::nullopt) {
    return Incident{id, serviceId, kind, std::move(start), std::move(end)};
}

// The default check time, 11:58, is two minutes before the fixture's clock at 12:00. `overall`
// stays ok whatever the services say, so a page that reports trouble must take it from the other
// fields.
inline StatusSnapshot snapshotOf(QList<ServiceStatus> services, QList<Incident> active = {},
                                 QDateTime checkedAt = local(12, 21, 11, 58)) {
    StatusSnapshot s;
    s.checkedAt = std::move(checkedAt);
    s.overall = SvcState::ok;
    s.services = std::move(services);
    s.active = std::move(active);
    return s;
}

inline Probe probe(const QString& serviceId, int port) {
    Probe p;
    p.serviceId = serviceId;
    p.host = QStringLiteral("orvik.example");
    p.port = port;
    return p;
}

// Stands in for the status API. A field left empty makes its call fail; `delay` holds
// every answer back, so a test can look at the page while a call runs.
class FakeStatusApi : public StatusApi {
public:
    std::optional<StatusSnapshot> snapshot;
    std::optional<QList<HistoryDay>> days = QList<HistoryDay>{};
    std::optional<QList<Incident>> recent = QList<Incident>{};
    std::optional<QList<Probe>> probeList;
    bool reportAccepted = true;
    std::chrono::milliseconds delay{0};

    int statusCalls = 0;
    QList<QList<NetResult>> reports;

    QCoro::Task<StatusSnapshot> status() override {
        // Counted before the wait and the failure, so failed and still running calls are in the
        // number too.
        ++statusCalls;
        co_await _wait();
        if (!snapshot)
            throw ApiFailure("Нет связи с сервером состояния");
        co_return StatusSnapshot(*snapshot); // a copy: QCoro moves from an lvalue it is handed
    }
    QCoro::Task<QList<HistoryDay>> history() override {
        co_await _wait();
        if (!days)
            throw ApiFailure("Нет связи с сервером состояния");
        co_return QList<HistoryDay>(*days);
    }
    QCoro::Task<QList<Incident>> incidents() override {
        co_await _wait();
        if (!recent)
            throw ApiFailure("Нет связи с сервером состояния");
        co_return QList<Incident>(*recent);
    }
    QCoro::Task<QList<Probe>> probes() override {
        co_await _wait();
        if (!probeList)
            throw ApiFailure("Нет связи с сервером состояния");
        co_return QList<Probe>(*probeList);
    }
    QCoro::Task<> report(QString, QString, QList<NetResult> results) override {
        co_await _wait();
        // Recorded before the refusal, so a rejected report still counts as one attempt to send.
        reports << results;
        if (!reportAccepted)
            throw ApiFailure("Отчёт не отправлен");
    }

private:
    QCoro::Task<> _wait() {
        // With no delay nothing is suspended here, so a call can finish without a turn of the
        // event loop.
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
    }
};

inline QCoro::Task<bool> answer(bool value) { co_return value; }

inline QCoro::Task<bool> answerLater(bool value, std::chrono::milliseconds delay) {
    if (delay.count() > 0)
        co_await QCoro::sleepFor(delay);
    co_return value;
}

} // namespace orvik::test
