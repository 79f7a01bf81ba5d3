#pragma once

#include "core/status/status_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace orvik {

// The vendor's public status API. Read calls raise ApiFailure for a missing or unusable
// answer, and the models' FormatError / TypeError for an answer of the wrong shape.
class StatusApi {
public:
    virtual ~StatusApi() = default;

    // An HttpStatusApi bound to the endpoints in force at first use; lives as long as the process.
    static StatusApi& instance();

    virtual QCoro::Task<StatusSnapshot> status() = 0;
    virtual QCoro::Task<QList<HistoryDay>> history() = 0;
    virtual QCoro::Task<QList<Incident>> incidents() = 0;
    // The whole list fails when one host lies outside the vendor's domain.
    virtual QCoro::Task<QList<Probe>> probes() = 0;
    // `results` in order, one entry per service. Completes when the report was accepted.
    virtual QCoro::Task<> report(QString hubVersion, QString platform, QList<NetResult> results) = 0;
};

} // namespace orvik
