/*
 * Answers the status API and the HTTPS probe target from the scenario document. Each API handler
 * first gives way to a plain 503 page if the scenario says the service is down, then validates its
 * input, then builds JSON afresh with times counted back from now. Small local helpers rank
 * states, bound query values and shape incidents, so that the handlers agree on what is worse and
 * what is still open. Nothing is cached between requests; the one thing kept is the list of
 * accepted reports.
 */
#include "simulator.h"

#include <QTcpServer>

#include <algorithm>
#include <map>

namespace vendorsim {
namespace {

// An unknown word ranks 0, below "ok", so it can never replace a known state in worse().
int severity(const std::string& s) {
    if (s == "down") return 4;
    if (s == "blocked") return 3;
    if (s == "slow") return 2;
    if (s == "ok") return 1;
    return 0;
}

// On a tie the first argument stays. For example, worse("slow", "blocked") compares 2 with 3 and
// gives "blocked".
std::string worse(const std::string& a, const std::string& b) { return severity(b) > severity(a) ? b : a; }

// Integer query value within [lo, hi]; the fallback when absent; none when malformed.
std::optional<int> intParam(const HttpRequest& req, const char* name, int lo, int hi, int fallback) {
    const auto v = param(req.query, name);
    if (!v)
        return fallback;
    bool ok = false;
    const int n = v->toInt(&ok);
    // Out-of-range numbers are refused, not clamped: with the 1 to 90 range for days, 91 gives
    // none and the caller answers 400, while a missing parameter gives 30.
    if (!ok || n < lo || n > hi)
        return std::nullopt;
    return n;
}

// startedMinutesAgo and must be a number, since get<double>() throws on the null that field()
// returns for a missing key. The end is optional and becomes an explicit null in the answer.
Json incidentJson(const Json& i) {
    Json j{{"id", field(i, "id")},
           {"serviceId", field(i, "serviceId")},
           {"kind", field(i, "kind")},
           {"startedAt", minutesAgo(field(i, "startedMinutesAgo").get<double>())}};
    j["endedAt"] = i.contains("endedMinutesAgo") && field(i, "endedMinutesAgo").is_number()
                       ? Json(minutesAgo(field(i, "endedMinutesAgo").get<double>()))
                       : Json(nullptr);
    return j;
}

// Exact opposite of the endedAt test in incidentJson(), so an incident is open precisely when its
// endedAt is null. The two conditions have to change together.
bool isOpen(const Json& i) { return !(i.contains("endedMinutesAgo") && field(i, "endedMinutesAgo").is_number()); }

// The body is HTML, unlike the JSON errors of the other refusals, so a client cannot count on
// parsing a 503 as JSON.
HttpResponse unavailable() {
    return HttpResponse::text(503,
                              "<!DOCTYPE html><html><head><title>503 Service Unavailable</title></head>"
                              "<body><h1>503 Service Unavailable</h1><p>orvik-status is not running.</p></body></html>\n",
                              "text/html; charset=utf-8");
}

} // namespace

bool Simulator::_statusDown() const { return _scenario.doc.value("statusService", std::string("up")) == "down"; }

HttpResponse Simulator::_status() {
    if (_statusDown())
        return unavailable();
    Json services = Json::array();
    std::string overall = "ok";
    int n = 0;
    for (const Json& s : _scenario.doc["services"]) {
        Json o = Json::object();
        for (const char* key : {"id", "name", "server"})  // a key left out of the scenario stays out
            if (s.contains(key))
                o[key] = field(s, key);
        if (s.contains("russia"))
            o["russia"] = field(s, "russia");
        if (s.contains("latencyMs"))
            o["latencyMs"] = field(s, "latencyMs");
        // Staggers the check times by position: the first service was checked 7 seconds ago, the
        // second 10, the third 13.
        o["checkedAt"] = iso(QDateTime::currentDateTimeUtc().addSecs(-(7 + 3 * n++)));
        // Only string states count towards the total; a null is still copied to the answer but
        // does not affect the ranking.
        if (o.contains("server") && o["server"].is_string())
            overall = worse(overall, o["server"].get<std::string>());
        if (o.contains("russia") && o["russia"].is_string())
            overall = worse(overall, o["russia"].get<std::string>());
        services.push_back(std::move(o));
    }
    Json active = Json::array();
    if (_scenario.doc.contains("incidents"))
        for (const Json& i : _scenario.doc["incidents"])
            if (isOpen(i)) {
                active.push_back(incidentJson(i));
                // Ended incidents never reach this point, so they do not worsen the overall state.
                overall = worse(overall, field(i, "kind").get<std::string>());
            }
    Json out{{"checkedAt", iso(QDateTime::currentDateTimeUtc().addSecs(-4))},
             {"overall", _scenario.doc.value("overall", overall)},
             {"services", services},
             {"active", active}};
    return HttpResponse::json(200, dump(out));
}

HttpResponse Simulator::_history(const HttpRequest& req) {
    if (_statusDown())
        return unavailable();
    const auto days = intParam(req, "days", 1, 90, 30);
    if (!days)
        return apiErrorResponse(400, "BAD_REQUEST", "Параметр days должен быть целым числом от 1 до 90");
    const QDate today = QDateTime::currentDateTimeUtc().date();
    std::map<QDate, std::string> worst;
    // value() returns a temporary, and binding it to a const reference keeps it alive to the end
    // of the function.
    const Json& h = _scenario.doc.value("history", Json::object());
    const std::string fallback = h.value("default", std::string("ok"));
    if (h.contains("days"))
        for (const Json& d : field(h, "days"))
            worst[today.addDays(-d.value("daysAgo", 0))] = d.value("worst", std::string("ok"));
    if (_scenario.doc.contains("incidents"))
        for (const Json& i : _scenario.doc["incidents"]) {
            const QDate d = QDateTime::currentDateTimeUtc().addSecs(qint64(-field(i, "startedMinutesAgo").get<double>() * 60)).date();
            // An incident counts on the UTC day it started, not on later days it spans. A day
            // marked "blocked" stays so after a "slow" incident. The right side is evaluated
            // before worst[d] on the left inserts an entry, so count(d) still tells whether the
            // day was known and the fallback applies.
            worst[d] = worse(worst.count(d) ? worst[d] : fallback, field(i, "kind").get<std::string>());
        }
    Json list = Json::array();
    // Oldest day first, today last: days=3 lists k = 2, 1, 0. Days outside the window may be in
    // the map but are not listed.
    for (int k = *days - 1; k >= 0; --k) {
        const QDate d = today.addDays(-k);
        list.push_back(Json{{"date", d.toString(Qt::ISODate).toStdString()},
                            {"worst", worst.count(d) ? worst[d] : fallback}});
    }
    return HttpResponse::json(200, dump(Json{{"days", list}}));
}

HttpResponse Simulator::_incidents(const HttpRequest& req) {
    if (_statusDown())
        return unavailable();
    const auto limit = intParam(req, "limit", 1, 100, 20);
    if (!limit)
        return apiErrorResponse(400, "BAD_REQUEST", "Параметр limit должен быть целым числом от 1 до 100");
    std::vector<Json> all;
    if (_scenario.doc.contains("incidents"))
        for (const Json& i : _scenario.doc["incidents"])
            all.push_back(incidentJson(i));
    // The times are UTC strings of one fixed layout, so comparing text compares time. The stable
    // sort keeps scenario order for incidents that began in the same second.
    std::stable_sort(all.begin(), all.end(), [](const Json& a, const Json& b) {
        return a["startedAt"].get<std::string>() > b["startedAt"].get<std::string>();
    });
    Json items = Json::array();
    // The limit is applied after sorting, so it is the oldest incidents that drop out.
    for (size_t k = 0; k < all.size() && int(k) < *limit; ++k)
        items.push_back(all[k]);
    return HttpResponse::json(200, dump(Json{{"items", items}}));
}

HttpResponse Simulator::_probes() {
    if (_statusDown())
        return unavailable();
    Json list = Json::array();
    for (const Json& p : _scenario.doc["probes"]) {
        const std::string kind = p.value("kind", std::string("tcp"));
        // Without a target, an "https" probe goes to the HTTPS probe server and any other kind to
        // the TCP one. An unrecognised target also keeps the TCP port set below.
        const std::string target = p.value("target", kind == "https" ? std::string("https") : std::string("tcp"));
        int port = _probeTcp->serverPort();
        if (target == "https")
            port = _probeHttps->port();
        else if (target == "closed")
            port = _closedPort;
        else if (target == "api")
            port = this->port();
        Json o{{"serviceId", field(p, "serviceId")}, {"kind", kind}, {"host", p.value("host", std::string("localhost"))}, {"port", port}};
        if (p.contains("path"))
            o["path"] = field(p, "path");
        list.push_back(std::move(o));
    }
    return HttpResponse::json(200, dump(Json{{"probes", list}}));
}

HttpResponse Simulator::_probeAnswer(const HttpRequest& req) {
    std::optional<Fault> fault = _faults.take("probe-https");
    // Only a "status" fault changes the answer itself; other kinds keep 200 and act through the
    // delay or the hang flag.
    HttpResponse r = fault && fault->kind == "status" ? HttpResponse::text(fault->status, "probe error\n")
                                                      : HttpResponse::text(200, "ok\n");
    if (fault) {
        r.delayMs = fault->delayMs;
        r.hang = fault->kind == "hang";
    }
    // A hang is logged with status 0, although r.status still holds 200.
    _log(req, "probe-https", fault, r.hang ? 0 : r.status);
    return r;
}

HttpResponse Simulator::_reports(const HttpRequest& req) {
    if (_statusDown())
        return unavailable();
    // A prefix test, so "application/json; charset=utf-8" passes too. This is checked before the
    // body is parsed, so a wrong type gives 415 even if the body is also malformed.
    if (!req.header("content-type").toLower().startsWith("application/json"))
        return apiErrorResponse(415, "BAD_REQUEST", "Нужен content-type application/json");
    const auto body = parseObject(req.body);
    auto bad = [](const char* why) { return apiErrorResponse(400, "BAD_REQUEST", QString::fromUtf8(why)); };
    if (!body)
        return bad("Тело отчёта не JSON-объект");
    if (!body->contains("results") || !(*body)["results"].is_array())
        return bad("Нет массива results");
    // One malformed element rejects the whole report. An empty results array passes, and extra
    // fields are allowed and stored.
    for (const Json& r : (*body)["results"])
        if (!r.is_object() || !r.contains("serviceId") || !r["serviceId"].is_string() || !r.contains("ok") ||
            !r["ok"].is_boolean())
            return bad("Элемент results должен быть {serviceId: строка, ok: логическое}");
    if (!body->contains("platform") || !(*body)["platform"].is_string())
        return bad("Нет поля platform");
    if (!body->contains("hubVersion") || !(*body)["hubVersion"].is_string())
        return bad("Нет поля hubVersion");
    _reportsReceived.push_back(Json{{"receivedAt", iso(QDateTime::currentDateTimeUtc())}, {"report", *body}});
    return HttpResponse::empty(204);
}

} // namespace vendorsim
