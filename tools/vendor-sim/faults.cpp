/*
 * Keeps the faults in force, at most one per endpoint, and converts them to and from JSON. Two
 * fixed lists name the endpoints and the kinds; the checks and the descriptions both read them. A
 * fault made by fromJson has had its own fields checked, and set then checks that kind and
 * endpoint fit together. From then on take spends hits as requests come in, while peek and toJson
 * leave the counts alone.
 */
#include "faults.h"

#include <stdexcept>

namespace vendorsim {
namespace {

struct Named {
    const char* name;
    const char* text;
};

const Named endpointList[] = {
    {"status", "GET api/v1/status"},
    {"history", "GET api/v1/history"},
    {"incidents", "GET api/v1/incidents"},
    {"probes", "GET api/v1/probes"},
    {"reports", "POST api/v1/reports"},
    {"admin-server", "GET api/v1/admin/server"},
    {"admin-log", "GET api/v1/admin/log"},
    {"admin-actions", "POST api/v1/admin/actions"},
    {"auth-orvikid", "POST api/v1/auth/orvikid"},
    {"auth-logout", "POST api/v1/auth/logout"},
    {"catalog", "GET downloads/catalog.json"},
    {"signature", "GET downloads/catalog.json.sig"},
    {"files", "GET downloads/files/* (every installer file)"},
    {"oidc-auth", "GET oidc/auth (the sign-in page or the automatic redirect)"},
    {"oidc-token", "POST oidc/token"},
    {"probe-https", "the HTTPS probe port (any path)"},
};

const Named kindList[] = {
    {"status", "answer with \"status\" (default 503); admin and status endpoints carry "
               "{\"error\":{\"code\",\"message\"}} from \"code\"/\"message\" when given"},
    {"hang", "read the request and never answer"},
    {"delay", "answer normally after \"delayMs\" milliseconds"},
    {"truncate", "send the head with the full Content-Length, half the body, then close"},
    {"stall", "send the head and half the body, then go silent with the connection open"},
    {"oversize", "send more than expected: an installer 4096 bytes longer than the catalog says, "
                 "a JSON body followed by 4 MiB of whitespace"},
    {"wrong-digest", "files only: same size, one byte changed, so the SHA-256 differs"},
    {"not-json", "answer 200 with an HTML page instead of JSON"},
    {"tamper", "catalog only: one byte of catalog.json changed after signing"},
    {"older", "catalog only: a correctly signed catalog whose issuedAt is one hour older than "
              "the last one served (the signature endpoint serves its matching signature)"},
};

} // namespace

// Only kind "status" writes status, code and message; for other kinds they are dropped even if
// set. An unlimited fault (times -1) gets no "times" key, which fromJson reads back as -1.
Json Fault::toJson() const {
    Json j{{"kind", toStd(kind)}};
    if (kind == "status") {
        j["status"] = status;
        if (!code.isEmpty())
            j["code"] = toStd(code);
        if (!message.isEmpty())
            j["message"] = toStd(message);
    }
    if (delayMs > 0)
        j["delayMs"] = delayMs;
    if (times >= 0)
        j["times"] = times;
    return j;
}

Fault Fault::fromJson(const Json& j) {
    if (!j.is_object())
        throw std::invalid_argument("a fault is a JSON object");
    Fault f;
    f.kind = str(j, "kind");
    if (!FaultTable::kinds().contains(f.kind))
        throw std::invalid_argument("unknown fault kind \"" + toStd(f.kind) + "\"");
    // A missing key returns the fallback without a range check, which is how times can be -1
    // although its range starts at 1. A key that is present must hold an integer within the
    // bounds, so the string "5" throws.
    auto intOf = [&](const char* key, int lo, int hi, int fallback) {
        if (!j.contains(key))
            return fallback;
        if (!j[key].is_number_integer() || j[key].get<int>() < lo || j[key].get<int>() > hi)
            throw std::invalid_argument(std::string("\"") + key + "\" must be an integer from " +
                                        std::to_string(lo) + " to " + std::to_string(hi));
        return j[key].get<int>();
    };
    f.status = intOf("status", 100, 599, 503);
    // {"kind":"delay"} alone waits 3000 ms and {"kind":"hang"} alone 0; the upper bound is one
    // hour.
    f.delayMs = intOf("delayMs", 0, 3600000, f.kind == "delay" ? 3000 : 0);
    f.times = intOf("times", 1, 1000000, -1);
    f.code = str(j, "code");
    f.message = str(j, "message");
    return f;
}

const QStringList& FaultTable::endpoints() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList list = [] {
        QStringList l;
        for (const Named& n : endpointList)
            l << n.name;
        return l;
    }();
    return list;
}

const QStringList& FaultTable::kinds() {
    static const QStringList list = [] {
        QStringList l;
        for (const Named& n : kindList)
            l << n.name;
        return l;
    }();
    return list;
}

QString FaultTable::describeKind(const QString& kind) {
    for (const Named& n : kindList)
        if (kind == n.name)
            return n.text;
    return {};
}

QString FaultTable::describeEndpoint(const QString& endpoint) {
    for (const Named& n : endpointList)
        if (endpoint == n.name)
            return n.text;
    return {};
}

// Throws before touching the table, so a refused fault leaves the earlier one in force. An
// accepted one replaces it together with its remaining hits.
void FaultTable::set(const QString& endpoint, const Fault& fault) {
    if (!endpoints().contains(endpoint))
        throw std::invalid_argument("unknown endpoint \"" + toStd(endpoint) + "\"");
    if (fault.kind == "wrong-digest" && endpoint != "files")
        throw std::invalid_argument("\"wrong-digest\" applies to \"files\" only");
    if ((fault.kind == "tamper" || fault.kind == "older") && endpoint != "catalog")
        throw std::invalid_argument("\"" + toStd(fault.kind) + "\" applies to \"catalog\" only");
    _faults.insert(endpoint, fault);
}

void FaultTable::clear(const QString& endpoint) { _faults.remove(endpoint); }

// With times at 2, the first call returns a copy with times 2 and leaves 1, the second returns
// times 1 and removes the entry, the third finds nothing. A fault at -1 is not counted down and
// stays until cleared or replaced.
std::optional<Fault> FaultTable::take(const QString& endpoint) {
    auto it = _faults.find(endpoint);
    if (it == _faults.end())
        return std::nullopt;
    // Copied first, because the erase below invalidates the iterator.
    Fault f = *it;
    if (it->times > 0 && --it->times == 0)
        _faults.erase(it);
    return f;
}

std::optional<Fault> FaultTable::peek(const QString& endpoint) const {
    if (!_faults.contains(endpoint))
        return std::nullopt;
    return _faults.value(endpoint);
}

Json FaultTable::toJson() const {
    // Starts as an object so that an empty table gives {} and not null.
    Json j = Json::object();
    for (const QString& e : endpoints())
        if (_faults.contains(e))
            j[toStd(e)] = _faults.value(e).toJson();
    return j;
}

} // namespace vendorsim
