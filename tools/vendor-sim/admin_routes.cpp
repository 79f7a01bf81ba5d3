/*
 * Answers the server owner's requests: sign-in and sign-out, server state, the journal and three
 * actions. _signIn turns a verified ID token into a bearer token kept in _sessions, and the other
 * handlers pass through _session, which checks that token before they do any work. The handlers
 * share _server, _sessions and the journal, while the scenario document supplies the accounts,
 * delays and services that steer the results. An action that ran but failed is still HTTP 200 with
 * ok set to false; error statuses mean that the request was refused.
 */
#include "simulator.h"

#include <QLocale>
#include <QRandomGenerator>

#include <sodium.h>

#include <cmath>

namespace vendorsim {
namespace {

HttpResponse unauthorized(const char* why) {
    return apiErrorResponse(401, "UNAUTHORIZED", QString::fromUtf8(why));
}

HttpResponse badRequest(const QString& why) { return apiErrorResponse(400, "BAD_REQUEST", why); }

// A prefix test, so a header with parameters such as "application/json; charset=utf-8" passes too.
// It is lower-cased first because media types are case-insensitive.
bool jsonBody(const HttpRequest& req) { return req.header("content-type").toLower().startsWith("application/json"); }

Json local(const QString& ru, const QString& en) { return Json{{"ru", toStd(ru)}, {"en", toStd(en)}}; }

HttpResponse actionResult(bool ok, const QString& ru, const QString& en) {
    return HttpResponse::json(200, dump(Json{{"ok", ok}, {"message", local(ru, en)}}));
}

// A scenario may set a delay for each action under delaysMs. Both levels are checked before they
// are read because doc is const, and indexing a const Json by a missing key is undefined. A value
// that is not an integer, such as 800.5 or "800", gives the fallback.
int delayOf(const Json& doc, const char* action, int fallback) {
    if (doc.contains("delaysMs") && doc["delaysMs"].contains(action) && doc["delaysMs"][action].is_number_integer())
        return doc["delaysMs"][action].get<int>();
    return fallback;
}

// The Russian locale groups thousands and writes a decimal comma, so 1234.5 becomes "1 234,50 ₽".
QString rub(double v) { return QLocale(QLocale::Russian).toString(v, 'f', 2) + QStringLiteral(" ₽"); }

} // namespace

// A scenario without accounts still works: "owner" and everyone else get built-in accounts with
// different subjects. _session and _signIn both take the owner's subject from here, so they agree
// on who the owner is.
Json Simulator::_account(const QString& who) const {
    const Json accounts = _scenario.doc.value("accounts", Json::object());
    if (accounts.contains(toStd(who)))
        return accounts[toStd(who)];
    return who == "owner" ? Json{{"subject", "orvik|owner"}, {"name", "Owner"}} : Json{{"subject", "orvik|user"}, {"name", "User"}};
}

// Returns a copy of the session, or fills *refusal and returns nullopt. The refusal pointer must
// not be null, and it is left untouched on success.
std::optional<Simulator::Session> Simulator::_session(const HttpRequest& req, HttpResponse* refusal) {
    const QByteArray auth = req.header("authorization");
    if (!auth.startsWith("Bearer ")) {
        *refusal = unauthorized("Нужен токен владельца");
        return std::nullopt;
    }
    // Skips the 7 characters of "Bearer ". _signOut cuts the token out in the same way; if the two
    // differed, sign-out would look for another key than the one checked here.
    const QString token = QString::fromLatin1(auth.mid(7).trimmed());
    auto it = _sessions.find(token);
    if (it == _sessions.end()) {
        *refusal = unauthorized("Сессия недействительна");
        return std::nullopt;
    }
    // An expired session is dropped when it is next used, so the first request after expiry hears
    // that the session has expired and a repeat hears that it is invalid.
    if (it->expiresAt <= QDateTime::currentDateTimeUtc()) {
        _sessions.erase(it);
        *refusal = unauthorized("Сессия истекла");
        return std::nullopt;
    }
    // The owner is read again on each request, so a live session whose subject no longer matches
    // the scenario's owner gets 403 rather than 401. The session itself stays in the table.
    if (it->subject != str(_account("owner"), "subject")) {
        *refusal = apiErrorResponse(403, "NOT_OWNER", "Аккаунт больше не владелец сервера");
        return std::nullopt;
    }
    return *it;
}

Json Simulator::_serverJson() const {
    // A copy, because indexing a missing key on a non-const Json inserts null: an absent
    // ipChangedAt is served as null while _server stays unchanged.
    Json s = _server;
    // Makes the load move between polls: bounded(60) gives 0 to 59, so the shift is -3.0 to +2.9
    // points. The result is held within 0 to 100 and rounded to one decimal; a base of 1.0 with a
    // shift of -3.0 is served as 0.
    auto jitter = [](double v) {
        const double x = v + (QRandomGenerator::global()->bounded(60) - 30) / 10.0;
        return std::round(std::clamp(x, 0.0, 100.0) * 10) / 10;
    };
    // The uptime in _server is the value at _startedAt, and the seconds since then are added on
    // each call, so the stored number never needs updating.
    const qint64 up = _server.value("uptimeSec", qint64(0)) + _startedAt.secsTo(QDateTime::currentDateTimeUtc());
    Json out{{"ip", s["ip"]},
             {"ipChangedAt", s["ipChangedAt"]},
             {"uptimeSec", up},
             {"cpuPct", jitter(s.value("cpuPct", 10.0))},
             {"memPct", s.value("memPct", 40.0)},
             {"diskPct", s.value("diskPct", 30.0)},
             {"balanceRub", s.contains("balanceRub") ? s["balanceRub"] : Json(nullptr)},
             {"ipChangePriceRub", s["ipChangePriceRub"]},
             {"units", Json::array()}};
    for (const Json& u : s["units"]) {
        Json o{{"unit", field(u, "unit")}, {"name", field(u, "name")}, {"state", u.value("state", std::string("running"))}};
        o["since"] = u.contains("since") ? u["since"] : Json(nullptr);
        out["units"].push_back(std::move(o));
    }
    return out;
}

HttpResponse Simulator::_adminServer(const HttpRequest& req) {
    HttpResponse refusal;
    if (!_session(req, &refusal))
        return refusal;
    return HttpResponse::json(200, dump(_serverJson()));
}

HttpResponse Simulator::_adminLog(const HttpRequest& req) {
    HttpResponse refusal;
    if (!_session(req, &refusal))
        return refusal;
    // Used when the query has no limit. A limit that is present but not a number, or outside 1 to
    // 200, is refused rather than clamped.
    int limit = 50;
    if (const auto v = param(req.query, "limit")) {
        bool ok = false;
        limit = v->toInt(&ok);
        if (!ok || limit < 1 || limit > 200)
            return badRequest("Параметр limit должен быть целым числом от 1 до 200");
    }
    Json lines = Json::array();
    // Walks the journal from its back, so the last entries come first and a small limit keeps the
    // end of the journal, not its beginning.
    for (auto it = _journalLines.rbegin(); it != _journalLines.rend() && int(lines.size()) < limit; ++it)
        lines.push_back(*it);
    return HttpResponse::json(200, dump(Json{{"lines", lines}}));
}

// Checks the session first, then the content type, then the body, so a request without a session
// learns nothing about its body. Each branch changes _server only after its own checks have
// passed, and sets delayMs on the response to imitate slow work.
HttpResponse Simulator::_adminActions(const HttpRequest& req) {
    HttpResponse refusal;
    const auto session = _session(req, &refusal);
    if (!session)
        return refusal;
    if (!jsonBody(req))
        return apiErrorResponse(415, "BAD_REQUEST", "Нужен content-type application/json");
    const auto body = parseObject(req.body);
    if (!body || !body->contains("action") || !(*body)["action"].is_string())
        return badRequest("Нужен JSON-объект с полем action");
    const QString action = str(*body, "action");
    const auto now = QDateTime::currentDateTimeUtc();

    if (action == "restart") {
        const QString unit = str(*body, "unit");
        // By reference, so the new state and time land in _server and show up in the next
        // _serverJson.
        for (Json& u : _server["units"]) {
            if (str(u, "unit") != unit)
                continue;
            const QString ru = str(u["name"], "ru"), en = str(u["name"], "en");
            HttpResponse r;
            // A scenario can mark a unit so that its restart fails. The unit is then left in the
            // failed state, and the reply carries ok false.
            if (u.value("restartFails", false)) {
                u["state"] = "failed";
                u["since"] = iso(now);
                _journal(unit, "error", unit + ".service: Main process exited, code=exited, status=1/FAILURE");
                r = actionResult(false, "Служба «" + ru + "» не запустилась после перезапуска",
                                 "The " + en + " service did not start after the restart");
            } else {
                u["state"] = "running";
                u["since"] = iso(now);
                _journal("systemd", "info", "Restarted " + unit + ".service (by the owner from Orvik Hub)");
                r = actionResult(true, "Служба «" + ru + "» перезапущена", "The " + en + " service was restarted");
            }
            r.delayMs = delayOf(_scenario.doc, "restart", 800);
            return r;
        }
        return badRequest("Неизвестная служба: " + unit);
    }

    if (action == "change-ip") {
        // The client must repeat the price it showed to the user. A missing amount becomes null
        // here and fails the integer test, as does 100.0, which is a floating-point number in
        // JSON.
        const Json amount = body->value("confirmAmountRub", Json());
        if (!amount.is_number_integer())
            return badRequest("confirmAmountRub должен быть целым числом рублей");
        const qint64 price = _server["ipChangePriceRub"].get<qint64>();
        if (amount.get<qint64>() != price)
            return apiErrorResponse(409, "CONFIRM_REQUIRED",
                                    QStringLiteral("Подтверждена сумма %1 ₽, а смена IP стоит %2 ₽")
                                        .arg(amount.get<qint64>()).arg(price));
        // The cooldown runs from the last successful change, because _lastIpChange is set only
        // after all the refusals below. Before the first change it is invalid and the test is
        // skipped.
        const int cooldown = _scenario.doc["owner"].value("ipChangeCooldownSec", 600);
        if (_lastIpChange.isValid() && _lastIpChange.secsTo(now) < cooldown) {
            const qint64 left = cooldown - _lastIpChange.secsTo(now);
            // Rounds the wait up to whole minutes: 61 seconds left gives (61 + 59) / 60 = 2, and 1
            // second gives 1, so the text never says 0.
            return apiErrorResponse(429, "RATE_LIMITED",
                                    QStringLiteral("IP уже меняли недавно. Повторить можно через %1 мин.")
                                        .arg((left + 59) / 60));
        }
        // A balance that is absent or not a number counts as unknown: it neither blocks the change
        // here nor gets charged below.
        if (_server.contains("balanceRub") && _server["balanceRub"].is_number() &&
            _server["balanceRub"].get<double>() < double(price))
            return apiErrorResponse(402, "ACTION_FAILED",
                                    "Недостаточно средств: на балансе " + rub(_server["balanceRub"].get<double>()) +
                                        ", смена IP стоит " + rub(double(price)));
        const QString oldIp = str(_server, "ip");
        // The address follows from the serial alone, so runs can be repeated. Serial 1 gives the
        // last three octets 107, 41 and 55. The remainders keep them within 100-199, 10-209 and
        // 2-251, and since the multipliers share no factor with the divisors, the sequence repeats
        // only after 1000 steps.
        ++_ipSerial;
        const QString newIp = QStringLiteral("185.%1.%2.%3")
                                  .arg(100 + (_ipSerial * 7) % 100)
                                  .arg(10 + (_ipSerial * 31) % 200)
                                  .arg(2 + (_ipSerial * 53) % 250);
        _server["ip"] = toStd(newIp);
        _server["ipChangedAt"] = iso(now);
        // Rounded to two decimals so that binary fractions do not pile up over repeated charges.
        if (_server.contains("balanceRub") && _server["balanceRub"].is_number())
            _server["balanceRub"] = std::round((_server["balanceRub"].get<double>() - double(price)) * 100) / 100;
        _lastIpChange = now;
        _journal("hosting", "warn", "IP address changed " + oldIp + " -> " + newIp + " (" + QString::number(price) + " RUB)");
        HttpResponse r = actionResult(true,
                                      "IP сменён: " + oldIp + " → " + newIp + ". Списано " + QString::number(price) + " ₽.",
                                      "The IP was changed: " + oldIp + " → " + newIp + ". Charged " +
                                          QString::number(price) + " RUB.");
        r.delayMs = delayOf(_scenario.doc, "change-ip", 2500);
        return r;
    }

    if (action == "rkn-check") {
        QStringList blockedRu, blockedEn;
        int total = 0;
        for (const Json& s : _scenario.doc["services"]) {
            ++total;
            // A service counts as open unless its russia field is exactly "blocked" or "down"; a
            // missing or non-string value is therefore open as well.
            const std::string russia = s.contains("russia") && s["russia"].is_string() ? s["russia"].get<std::string>() : "";
            if (russia == "blocked" || russia == "down") {
                blockedRu << str(field(s, "name"), "ru");
                blockedEn << str(field(s, "name"), "en");
            }
        }
        _journal("rkn-check", blockedRu.isEmpty() ? "info" : "warn",
                 QStringLiteral("Check from Russia: %1 of %2 open").arg(total - blockedRu.size()).arg(total));
        HttpResponse r = blockedRu.isEmpty()
                             ? actionResult(true, QStringLiteral("Из России открываются все сервисы (%1)").arg(total),
                                            QStringLiteral("All services open from Russia (%1)").arg(total))
                             : actionResult(false, "Из России не открываются: " + blockedRu.join(", "),
                                            "Not opening from Russia: " + blockedEn.join(", "));
        r.delayMs = delayOf(_scenario.doc, "rkn-check", 1200);
        return r;
    }
    return badRequest("Неизвестное действие: " + action);
}

// Creates a session only for the owner. A token that fails verification gets 401, while a valid
// token of another account gets 403 and a journal entry.
HttpResponse Simulator::_signIn(const HttpRequest& req) {
    if (!jsonBody(req))
        return apiErrorResponse(415, "BAD_REQUEST", "Нужен content-type application/json");
    const auto body = parseObject(req.body);
    if (!body || !body->contains("idToken") || !(*body)["idToken"].is_string())
        return badRequest("Нужен JSON-объект с полем idToken");
    QString why;
    const auto claims = _verifyIdToken(QByteArray::fromStdString((*body)["idToken"].get<std::string>()), &why);
    if (!claims)
        return apiErrorResponse(401, "UNAUTHORIZED", "ID-токен не принят: " + why);
    const QString subject = str(*claims, "sub");
    if (subject != str(_account("owner"), "subject")) {
        _journal("orvik-id", "warn", "Sign-in refused for " + subject + ": not the owner");
        return apiErrorResponse(403, "NOT_OWNER", "Аккаунт " + str(*claims, "name", subject) + " не владелец этого сервера");
    }
    // 24 random bytes give 192 bits and encode to exactly 32 base64url characters. The buffer
    // starts uninitialized because randombytes_buf fills all of it.
    QByteArray raw(24, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    const QString token = _options.tokenPrefix + u'_' + QString::fromLatin1(b64url(raw));
    // Without sessionTtlSec in the scenario a session lasts 12 hours, that is 43200 seconds.
    const int ttl = _scenario.doc["owner"].value("sessionTtlSec", 12 * 3600);
    Session s{subject, str(*claims, "name"), QDateTime::currentDateTimeUtc().addSecs(ttl)};
    _sessions.insert(token, s);
    _journal("orvik-id", "info", "Owner signed in from Orvik Hub");
    return HttpResponse::json(200, dump(Json{{"token", toStd(token)},
                                             {"expiresAt", iso(s.expiresAt)},
                                             {"name", s.name.isEmpty() ? Json(nullptr) : Json(toStd(s.name))}}));
}

HttpResponse Simulator::_signOut(const HttpRequest& req) {
    HttpResponse refusal;
    if (!_session(req, &refusal))
        return refusal;
    // _session has just accepted this header, so the token is in the table. A second sign-out with
    // it is refused with 401.
    _sessions.remove(QString::fromLatin1(req.header("authorization").mid(7).trimmed()));
    _journal("orvik-id", "info", "Owner signed out");
    return HttpResponse::empty(204);
}

} // namespace vendorsim
