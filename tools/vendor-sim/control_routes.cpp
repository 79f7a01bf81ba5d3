/*
 * Lets tests steer the simulator and read back what it recorded, through paths under /__sim.
 * _control compares path and method with one resource after another, and the first match answers.
 * Changes go straight into the state that the other handlers use: the scenario, the fault table,
 * the request, report and sign-in logs, and the sessions. Exceptions from loading or parsing end
 * in one catch and become a 400 with their message.
 */
#include "simulator.h"

#include <QTcpServer>

#include <stdexcept>

namespace vendorsim {
namespace {

HttpResponse ok(const Json& j) { return HttpResponse::json(200, dump(j)); }

HttpResponse refused(int status, const QString& why) {
    return HttpResponse::json(status, dump(Json{{"error", toStd(why)}}));
}

} // namespace

// The test-side API: switch scenario and faults, read what the hub sent.
HttpResponse Simulator::_control(const HttpRequest& req) {
    // Drops a trailing slash so that both spellings reach the same resource. "/__sim/" itself is 7
    // characters long and stays as it is, which is why the first test below accepts two forms.
    const QString p = req.path.endsWith(u'/') && req.path.size() > 7 ? req.path.chopped(1) : req.path;
    const QByteArray m = req.method;
    try {
        if ((p == "/__sim" || p == "/__sim/") && m == "GET") {
            Json scenarios = Json::array();
            for (const QString& s : Scenario::builtIn())
                scenarios.push_back(toStd(s));
            Json endpoints = Json::array();
            for (const QString& e : FaultTable::endpoints())
                endpoints.push_back(toStd(e));
            Json kinds = Json::array();
            for (const QString& k : FaultTable::kinds())
                kinds.push_back(toStd(k));
            return ok(Json{{"scenario", toStd(_scenario.name)},
                           {"port", port()},
                           {"probePorts", {{"tcp", _probeTcp->serverPort()}, {"https", _probeHttps->port()}, {"closed", _closedPort}}},
                           {"catalogIssuedAt", iso(_issuedAt)},
                           {"faults", _faults.toJson()},
                           {"scenarios", scenarios},
                           {"faultEndpoints", endpoints},
                           {"faultKinds", kinds}});
        }
        if (p == "/__sim/scenario" && m == "GET")
            return ok(Json{{"name", toStd(_scenario.name)}, {"scenario", _scenario.doc}});
        if (p == "/__sim/scenario" && m == "POST") {
            const auto body = parseObject(req.body);
            if (!body)
                return refused(400, "the body must be a JSON object: {\"name\": NAME} or {\"scenario\": {...}}");
            if (!body->contains("scenario") && !body->contains("name"))
                return refused(400, "give \"name\" (built-in name or file) or \"scenario\"");
            // An inline scenario wins when both keys are given, and "name" is then just its label.
            // Parsing happens before any state is touched, so a malformed scenario throws with the
            // current one still in force.
            const Scenario next = body->contains("scenario")
                                      ? Scenario::fromJson((*body)["scenario"], str(*body, "name", "custom"))
                                      : Scenario::load(str(*body, "name"));
            // Must be a copy, because _loadScenario may already have replaced _scenario when it
            // throws.
            const Scenario previous = _scenario;
            try {
                _loadScenario(next);
            } catch (...) {
                _loadScenario(previous);  // a scenario that fails half-way leaves the old one in force
                throw;
            }
            return ok(Json{{"scenario", toStd(_scenario.name)}, {"catalogIssuedAt", iso(_issuedAt)}});
        }
        if (p == "/__sim/faults" && m == "GET")
            return ok(_faults.toJson());
        if (p == "/__sim/faults" && m == "POST") {
            const auto body = parseObject(req.body);
            if (!body)
                return refused(400, "the body must be a JSON object with \"endpoint\" and \"kind\"");
            const QString endpoint = str(*body, "endpoint");
            // Parsed before the table is touched, so a bad fault throws and leaves the existing
            // ones in place.
            const Fault f = Fault::fromJson(*body);
            _faults.set(endpoint, f);
            // The older catalog is prepared now, while the date last served is known; _catalog and
            // _signature then both answer from this one copy.
            if (f.kind == "older")
                _prepareOlder();
            return ok(_faults.toJson());
        }
        if (p == "/__sim/faults" && m == "DELETE") {
            _faults.clearAll();
            return ok(_faults.toJson());
        }
        if (p.startsWith(u"/__sim/faults/") && m == "DELETE") {
            // Cuts off the 14 characters of "/__sim/faults/" to get the endpoint. The rest is
            // never empty: with nothing after the slash, the slash was dropped above and the
            // request clears all faults.
            _faults.clear(p.mid(14));
            return ok(_faults.toJson());
        }
        if (p == "/__sim/requests" && (m == "GET" || m == "DELETE")) {
            if (m == "DELETE") {
                _requests.clear();
                return ok(Json{{"requests", Json::array()}});
            }
            // The bound is exclusive, so a test can pass the last seq it saw and get only newer
            // entries: since=5 starts at 6. Text that is not a number counts as 0.
            const qint64 since = param(req.query, "since").value_or("0").toLongLong();
            const QString endpoint = param(req.query, "endpoint").value_or(QString());
            Json list = Json::array();
            for (const Json& e : _requests)
                if (e["seq"].get<qint64>() > since && (endpoint.isEmpty() || str(e, "endpoint") == endpoint))
                    list.push_back(e);
            return ok(Json{{"requests", list}});
        }
        if (p == "/__sim/reports" && (m == "GET" || m == "DELETE")) {
            // DELETE clears first and then falls through to the same listing, so it answers with
            // an empty list in the shape that GET uses.
            if (m == "DELETE")
                _reportsReceived.clear();
            Json list = Json::array();
            for (const Json& r : _reportsReceived)
                list.push_back(r);
            return ok(Json{{"reports", list}});
        }
        if (p == "/__sim/oidc" && (m == "GET" || m == "DELETE")) {
            if (m == "DELETE")
                _oidcLog.clear();
            Json list = Json::array();
            for (const Json& r : _oidcLog)
                list.push_back(r);
            return ok(Json{{"entries", list}});
        }
        if (p == "/__sim/sessions" && m == "GET") {
            Json list = Json::array();
            // Lists subject and expiry but leaves out the token, which is the key of the table.
            for (auto it = _sessions.cbegin(); it != _sessions.cend(); ++it)
                list.push_back(Json{{"subject", toStd(it->subject)}, {"expiresAt", iso(it->expiresAt)}});
            return ok(Json{{"sessions", list}});
        }
        // The sessions stay in the table with a past expiry, so the next use of each takes the
        // expired path in _session and removes it. The count returned includes sessions that had
        // already run out.
        if (p == "/__sim/sessions/expire" && m == "POST") {
            // Every session ends now, as if its time had run out.
            for (auto& s : _sessions)
                s.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1);
            return ok(Json{{"expired", _sessions.size()}});
        }
    } catch (const std::exception& e) {
        return refused(400, QString::fromUtf8(e.what()));
    }
    // Also reached when the path exists but not with this method, so a wrong method gives 404, not
    // 405.
    return refused(404, "no such control resource; GET /__sim/ lists the state");
}

} // namespace vendorsim
