/*
 * Turns the status server's JSON into plain values and rejects what does not fit. Small helpers
 * read one key each and differ in how they treat absence: `required` throws, `optional` gives
 * null, and `stateAt` falls back to unknown. The `fromJson` functions combine them, and the
 * snapshot nests the service and incident parsers. An exception in a nested element leaves the
 * whole parse, so one bad entry rejects the entire answer.
 */
#include "core/status/status_models.h"

#include "core/system/errors.h"
#include "core/system/iso8601.h"

#include <QRegularExpression>

namespace orvik {

namespace detail {
// Must not return: `required` and `listFromJson` use the iterator right after calling it.
void throwMissing(const char* key) { throw FormatError(QStringLiteral("Нет поля ") + QString::fromUtf8(key)); }
void throwWrongType(const char* key) {
    throw TypeError(QStringLiteral("Неверный тип поля ") + QString::fromUtf8(key));
}
} // namespace detail

namespace {

void requireObject(const Json& value) {
    if (!value.is_object())
        throw TypeError(QStringLiteral("Ожидался объект: ") + QString::fromStdString(value.dump()));
}

// A key holding null counts as present; the caller's type check is what rejects it.
const Json& required(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        detail::throwMissing(key);
    return *it;
}

// Absent and null both mean "no value".
const Json* optional(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString requiredString(const Json& object, const char* key) {
    const Json& v = required(object, key);
    if (!v.is_string())
        detail::throwWrongType(key);
    return toQString(v);
}

QDateTime requiredDateTime(const Json& object, const char* key) {
    const QString text = requiredString(object, key);
    return parseIso8601OrThrow(text, QStringLiteral("Неверная дата в поле ") + QString::fromUtf8(key) +
                                         QStringLiteral(": ") + text);
}

// A missing key gives unknown, but a null is passed to `parseSvcState` like any other value.
SvcState stateAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? SvcState::unknown : parseSvcState(*it);
}

} // namespace

ServiceStatus ServiceStatus::fromJson(const Json& value) {
    requireObject(value);
    ServiceStatus s;
    s.id = requiredString(value, "id");
    s.name = LocalText::fromJson(required(value, "name"));
    s.server = stateAt(value, "server");
    // Unlike `server`, absence here leaves the field empty, which keeps "not measured" apart from
    // the unknown state.
    if (const Json* r = optional(value, "russia"))
        s.russia = parseSvcState(*r);
    if (const Json* l = optional(value, "latencyMs")) {
        if (!isJsonInteger(*l))
            detail::throwWrongType("latencyMs");
        // The parser stores large positive numbers as unsigned. 9223372036854775808 is one above
        // the signed limit and would turn negative in the conversion below.
        if (l->is_number_unsigned() && l->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            detail::throwWrongType("latencyMs");
        s.latencyMs = l->get<std::int64_t>();
    }
    // Checked for validity although the value is not kept.
    requiredDateTime(value, "checkedAt");
    return s;
}

Incident Incident::fromJson(const Json& value) {
    requireObject(value);
    Incident i;
    i.id = requiredString(value, "id");
    i.serviceId = requiredString(value, "serviceId");
    i.kind = stateAt(value, "kind");
    i.startedAt = requiredDateTime(value, "startedAt");
    // An absent or null end leaves the incident open; a present one must be a valid date string.
    if (const Json* e = optional(value, "endedAt")) {
        if (!e->is_string())
            detail::throwWrongType("endedAt");
        i.endedAt = parseIso8601OrThrow(toQString(*e), QStringLiteral("Неверная дата в поле endedAt: ") +
                                                           toQString(*e));
    }
    return i;
}

StatusSnapshot StatusSnapshot::fromJson(const Json& value) {
    requireObject(value);
    StatusSnapshot s;
    s.checkedAt = requiredDateTime(value, "checkedAt");
    s.overall = stateAt(value, "overall");
    // The key must be there and hold an array, but the array may be empty.
    s.services = listFromJson<ServiceStatus>(value, "services", &ServiceStatus::fromJson);
    s.active = listFromJson<Incident>(value, "active", &Incident::fromJson);
    return s;
}

HistoryDay HistoryDay::fromJson(const Json& value) {
    requireObject(value);
    HistoryDay d;
    d.date = requiredString(value, "date");
    d.worst = stateAt(value, "worst");
    return d;
}

// Compares text exactly, so case matters. For the domain "d.test", the hosts "d.test" and
// "a.d.test" pass, while "ad.test" lacks the dot before the domain and "A.d.test" has a capital
// letter.
bool probeHostAllowed(const QString& host, const QString& vendorDomain) {
    // With an empty domain the suffix would be a lone dot, so nothing is accepted.
    if (vendorDomain.isEmpty())
        return false;
    if (host == vendorDomain)
        return true;
    const QString suffix = QLatin1Char('.') + vendorDomain;
    if (!host.endsWith(suffix))
        return false;
    // Anchored at both ends ("$" alone would let a final newline through).
    static const QRegularExpression labels(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:[a-z0-9-]+\\.)*[a-z0-9-]+")));
    // Tests what stands before the suffix: "a" for "a.d.test". For "a..d.test" it is "a.", whose
    // last label is empty, so the host is refused.
    return labels.match(host.left(host.size() - suffix.size())).hasMatch();
}

Probe Probe::fromJson(const Json& value, const QString& vendorDomain) {
    requireObject(value);
    Probe p;
    p.serviceId = requiredString(value, "serviceId");
    const auto kind = value.find("kind");
    // Anything but the exact string "https", including a missing or non-string kind, makes this a
    // TCP probe.
    p.https = kind != value.end() && kind->is_string() && kind->get_ref<const std::string&>() == "https";
    p.host = requiredString(value, "host");
    if (!probeHostAllowed(p.host, vendorDomain))
        throw FormatError(QStringLiteral("Чужой адрес проверки: ") + p.host);
    // A string such as "443" is a TypeError, and a number outside 0–65535 is a FormatError.
    // Without the range check 65979 would become 443 when `tcpProbe` narrows it to 16 bits.
    const Json& port = required(value, "port");
    if (!isJsonInteger(port))
        detail::throwWrongType("port");
    // Kept in range so it can never wrap into another port.
    if (port.is_number_unsigned() ? port.get<std::uint64_t>() > 65535u
                                  : (port.get<std::int64_t>() < 0 || port.get<std::int64_t>() > 65535))
        throw FormatError(QStringLiteral("Неверный порт проверки: ") + QString::fromStdString(port.dump()));
    p.port = port.get<int>();
    // Just the type is checked here; `probeUrl` later makes sure the path does not alter the host
    // or port.
    if (const Json* path = optional(value, "path")) {
        if (!path->is_string())
            detail::throwWrongType("path");
        p.path = toQString(*path);
    }
    return p;
}

} // namespace orvik
