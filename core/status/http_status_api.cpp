/*
 * Talks to the status server over HTTP: four reads and one report. The reads share `_get`, which
 * turns a relative path into a checked JSON object; the model parsers then build the values, and
 * what they throw passes straight to the caller. `report` does not use `_get`, since it posts a
 * body and expects an empty 204 back. All requests share one `_client` and one deadline.
 */
#include "core/status/http_status_api.h"

#include "core/l10n/l10n.h"
#include "core/system/api_failure.h"
#include "core/system/endpoints.h"
#include "core/system/http.h"

namespace orvik {

// Built on the first call and never deleted, so the endpoints read at that moment stay in use
// until the process ends.
StatusApi& StatusApi::instance() {
    static HttpStatusApi* api = new HttpStatusApi(QUrl(Endpoints::current().statusApiBase),
                                                  Endpoints::current().vendorDomain);
    return *api;
}

HttpStatusApi::HttpStatusApi(QUrl base, QString vendorDomain, std::chrono::milliseconds deadline)
    : _base(std::move(base)), _vendorDomain(std::move(vendorDomain)), _deadline(deadline) {}

namespace {
ApiFailure noConnection() {
    return ApiFailure(tr("Нет связи с сервером состояния", "No connection to the status server"));
}
} // namespace

// `path` is taken by value because the coroutine keeps using its own frame after suspending. With
// a base ending in "/api/v1/", "status" resolves to "/api/v1/status"; without the final slash the
// "v1" segment would be replaced.
QCoro::Task<Json> HttpStatusApi::_get(QString path) {
    const QUrl url = _base.resolved(QUrl(path));
    const HttpResponse r = co_await httpExchange(_client, vendorRequest(url), "GET", {}, _deadline, kMaxStatusAnswerBytes);
    if (!r.answered())
        throw noConnection();
    if (r.status != 200)
        throw ApiFailure(tr("Сервер состояния ответил ошибкой", "The status server returned an error"));
    // A 200 whose body broke off is no usable answer either.
    if (r.error != QNetworkReply::NoError)
        throw noConnection();
    // The bytes are UTF-8 whatever the declared charset; the decoder is strict.
    auto json = tryParseJson(r.body);
    // Valid JSON such as `[]` or `3` is refused here, because the parsers look keys up in an
    // object.
    if (!json || !json->is_object())
        throw noConnection();
    co_return std::move(*json);
}

QCoro::Task<StatusSnapshot> HttpStatusApi::status() {
    const Json body = co_await _get(QStringLiteral("status"));
    co_return StatusSnapshot::fromJson(body);
}

QCoro::Task<QList<HistoryDay>> HttpStatusApi::history() {
    const Json body = co_await _get(QStringLiteral("history?days=30"));
    co_return listFromJson<HistoryDay>(body, "days", &HistoryDay::fromJson);
}

QCoro::Task<QList<Incident>> HttpStatusApi::incidents() {
    const Json body = co_await _get(QStringLiteral("incidents?limit=20"));
    co_return listFromJson<Incident>(body, "items", &Incident::fromJson);
}

QCoro::Task<QList<Probe>> HttpStatusApi::probes() {
    const Json body = co_await _get(QStringLiteral("probes"));
    // The lambda holds this local by reference, which is enough as `listFromJson` finishes before
    // the frame ends.
    const QString domain = _vendorDomain;
    co_return listFromJson<Probe>(body, "probes", [&domain](const Json& v) { return Probe::fromJson(v, domain); });
}

QByteArray HttpStatusApi::reportBody(const QString& hubVersion, const QString& platform,
                                     const QList<NetResult>& results) {
    // Created as an array so that an empty `results` is sent as `[]` and not as null.
    OrderedJson list = OrderedJson::array();
    for (const auto& r : results) {
        OrderedJson item = OrderedJson::object();
        item["serviceId"] = toStd(r.serviceId);
        item["ok"] = r.ok;
        list.push_back(std::move(item));
    }
    OrderedJson body = OrderedJson::object();
    body["results"] = std::move(list);
    body["platform"] = toStd(platform);
    body["hubVersion"] = toStd(hubVersion);
    return dumpCompact(body);
}

QCoro::Task<> HttpStatusApi::report(QString hubVersion, QString platform, QList<NetResult> results) {
    QNetworkRequest request = vendorRequest(_base.resolved(QUrl(QStringLiteral("reports"))));
    request.setRawHeader("content-type", "application/json");
    const HttpResponse r =
        co_await httpExchange(_client, request, "POST", reportBody(hubVersion, platform, results), _deadline,
                              kMaxStatusAnswerBytes);
    if (r.timedOut())
        throw HubError(QStringLiteral("report: timed out"));
    if (!r.answered())
        throw HubError(QStringLiteral("report: ") + r.errorText);
    // Any other status is a failure, even 200.
    if (r.status != 204)
        throw ApiFailure(tr("Отчёт не отправлен", "The report was not sent"));
}

} // namespace orvik
