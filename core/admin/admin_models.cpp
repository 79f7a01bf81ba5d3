/*
 * Reads the admin API's JSON answers into plain structs. Each fromJson first makes sure it holds
 * an object, then pulls fields through small typed readers, which throw FormatError for a missing
 * key and TypeError for a wrong type. A throw abandons the whole model, so a caller never receives
 * one half filled. Optional fields keep their defaults when absent or null, and a unit's run state
 * is lenient: an unknown word becomes inactive instead of an error.
 */
#include "core/admin/admin_models.h"

#include "core/system/errors.h"
#include "core/system/iso8601.h"

#include <limits>

namespace orvik {
namespace {

// Returns the reference it was given, so the result lives only as long as the caller's JSON.
const Json& object(const Json& value) {
    if (!value.is_object())
        throw TypeError(QStringLiteral("Ожидался объект: ") + QString::fromStdString(value.dump()));
    return value;
}

// nullptr means the key is absent. A key that holds null gives a pointer to a null value, so
// readers of optional fields test for both.
const Json* find(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

const Json& required(const Json& obj, const char* key) {
    const Json* v = find(obj, key);
    if (!v)
        throw FormatError(QStringLiteral("Нет поля ") + QLatin1String(key));
    return *v;
}

// An explicit null counts as a wrong type here, not as a missing field.
QString string(const Json& obj, const char* key) {
    const Json& v = required(obj, key);
    if (!v.is_string())
        throw TypeError(QStringLiteral("Не строка: ") + QLatin1String(key));
    return toQString(v);
}

QDateTime dateTime(const Json& obj, const char* key) {
    return parseIso8601OrThrow(string(obj, key), QStringLiteral("Не дата: ") + QLatin1String(key));
}

double number(const Json& obj, const char* key) {
    const Json& v = required(obj, key);
    if (!v.is_number())
        throw TypeError(QStringLiteral("Не число: ") + QLatin1String(key));
    return v.get<double>();
}

std::int64_t integer(const Json& obj, const char* key) {
    const Json& v = required(obj, key);
    // Unsigned first: is_number_integer() is true for unsigned values too, which would
    // wrap those beyond int64 into negatives.
    if (v.is_number_unsigned()) {
        // 9223372036854775807 passes; 9223372036854775808 fails the comparison and drops to the
        // throw at the end.
        if (v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::int64_t(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        return v.get<std::int64_t>();
    }
    // Fractions end here too, even 5.0, because it is held as a floating-point value.
    throw TypeError(QStringLiteral("Не целое число: ") + QLatin1String(key));
}

} // namespace

UnitRun::Value UnitRun::parse(const Json* value) {
    if (!value || !value->is_string())
        return inactive;
    const auto& s = value->get_ref<const std::string&>();
    if (s == "running")
        return running;
    if (s == "failed")
        return failed;
    if (s == "slow")
        return slow;
    return inactive;
}

UnitState UnitState::fromJson(const Json& value) {
    const Json& o = object(value);
    UnitState u;
    u.unit = string(o, "unit");
    u.name = LocalText::fromJson(required(o, "name"));
    // Uses find rather than required, so a unit without a state is still accepted and reads as
    // inactive.
    u.state = UnitRun::parse(find(o, "state"));
    // Not kept, but a present value must be a date-time.
    if (const Json* since = find(o, "since"); since && !since->is_null())
        dateTime(o, "since");
    return u;
}

ServerInfo ServerInfo::fromJson(const Json& value) {
    const Json& o = object(value);
    ServerInfo s;
    s.ip = string(o, "ip");
    if (const Json* at = find(o, "ipChangedAt"); at && !at->is_null())
        s.ipChangedAt = dateTime(o, "ipChangedAt");
    // Uptime must be a whole number: 12.5 throws, while the percentages below may have fractions.
    s.uptime = std::chrono::seconds(integer(o, "uptimeSec"));
    s.cpuPct = number(o, "cpuPct");
    s.memPct = number(o, "memPct");
    s.diskPct = number(o, "diskPct");
    if (const Json* b = find(o, "balanceRub"); b && !b->is_null())
        s.balanceRub = number(o, "balanceRub");
    s.ipChangePriceRub = integer(o, "ipChangePriceRub");
    const Json& units = required(o, "units");
    if (!units.is_array())
        throw TypeError(QStringLiteral("Не массив: units"));
    // One malformed unit fails the whole answer; none is skipped.
    for (const Json& u : units)
        s.units.append(UnitState::fromJson(u));
    return s;
}

LogLine LogLine::fromJson(const Json& value) {
    const Json& o = object(value);
    LogLine l;
    l.at = dateTime(o, "at");
    string(o, "source"); // required, not kept
    l.level = string(o, "level");
    l.text = string(o, "text");
    return l;
}

QList<LogLine> LogLine::listFromJson(const Json& answer) {
    const Json& lines = required(object(answer), "lines");
    if (!lines.is_array())
        throw TypeError(QStringLiteral("Не массив: lines"));
    QList<LogLine> out;
    out.reserve(qsizetype(lines.size()));
    for (const Json& l : lines)
        out.append(fromJson(l));
    return out;
}

ActionResult ActionResult::fromJson(const Json& value) {
    const Json& o = object(value);
    const Json& ok = required(o, "ok");
    // Strict on purpose of type: 1 or "true" is refused. A false value is a normal result and does
    // not throw.
    if (!ok.is_boolean())
        throw TypeError(QStringLiteral("Не логическое значение: ok"));
    ActionResult r;
    r.ok = ok.get<bool>();
    r.message = LocalText::fromJson(required(o, "message"));
    return r;
}

OwnerAuth OwnerAuth::fromJson(const Json& value) {
    const Json& o = object(value);
    OwnerAuth a;
    a.token = string(o, "token");
    a.expiresAt = dateTime(o, "expiresAt");
    // Without a name the sign-in still succeeds and the name stays an empty string.
    if (const Json* n = find(o, "name"); n && !n->is_null())
        a.name = string(o, "name");
    return a;
}

} // namespace orvik
