#pragma once

#include "core/status/status_api.h"
#include "core/system/json.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <chrono>

namespace orvik {

class HttpStatusApi : public StatusApi {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{15000};

    // `base` ends in "/api/v1/"; probe hosts must belong to `vendorDomain`.
    HttpStatusApi(QUrl base, QString vendorDomain, std::chrono::milliseconds deadline = defaultDeadline);

    QCoro::Task<StatusSnapshot> status() override;
    QCoro::Task<QList<HistoryDay>> history() override;
    QCoro::Task<QList<Incident>> incidents() override;
    QCoro::Task<QList<Probe>> probes() override;
    QCoro::Task<> report(QString hubVersion, QString platform, QList<NetResult> results) override;

    // The exact body `report` sends.
    static QByteArray reportBody(const QString& hubVersion, const QString& platform,
                                 const QList<NetResult>& results);

private:
    // GET relative to the base; the whole exchange within the deadline; a JSON object.
    QCoro::Task<Json> _get(QString path);

    QUrl _base;
    QString _vendorDomain;
    std::chrono::milliseconds _deadline;
    QNetworkAccessManager _client;
};

} // namespace orvik
