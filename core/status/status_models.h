#pragma once

#include "core/status/svc_state.h"
#include "core/system/json.h"
#include "core/system/local_text.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvik {

// The immutable values read from the status API. Each `fromJson` takes one JSON object and
// throws FormatError / TypeError on a missing key or a value of the wrong type.

struct ServiceStatus {
    QString id;
    LocalText name;
    SvcState server = SvcState::unknown;
    std::optional<SvcState> russia;   // none: not measured from Russia
    std::optional<qint64> latencyMs;

    static ServiceStatus fromJson(const Json& value);
};

struct Incident {
    QString id;
    QString serviceId;
    SvcState kind = SvcState::unknown;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;  // none: still open

    bool isOpen() const { return !endedAt.has_value(); }
    static Incident fromJson(const Json& value);
};

struct StatusSnapshot {
    QDateTime checkedAt;
    SvcState overall = SvcState::unknown;
    QList<ServiceStatus> services;
    QList<Incident> active;

    static StatusSnapshot fromJson(const Json& value);
};

struct HistoryDay {
    QString date;  // "YYYY-MM-DD", kept as text
    SvcState worst = SvcState::unknown;

    static HistoryDay fromJson(const Json& value);
};

struct Probe {
    QString serviceId;
    bool https = false;
    QString host;
    int port = 0;
    std::optional<QString> path;

    // `vendorDomain`: the domain the host must belong to (see probeHostAllowed).
    static Probe fromJson(const Json& value, const QString& vendorDomain);
};

struct NetResult {
    QString serviceId;
    bool ok = false;
    bool operator==(const NetResult&) const = default;
};

// A probe host is the vendor domain itself or a name under it whose labels are made of
// a–z, 0–9 and "-" only (lower case, anchored at both ends).
bool probeHostAllowed(const QString& host, const QString& vendorDomain);

// The array under `key` of an answer, each element read by `read`.
template <typename T, typename Read>
QList<T> listFromJson(const Json& object, const char* key, Read read);

namespace detail {
[[noreturn]] void throwMissing(const char* key);
[[noreturn]] void throwWrongType(const char* key);
} // namespace detail

template <typename T, typename Read>
QList<T> listFromJson(const Json& object, const char* key, Read read) {
    const auto it = object.find(key);
    if (it == object.end())
        detail::throwMissing(key);
    if (!it->is_array())
        detail::throwWrongType(key);
    QList<T> out;
    out.reserve(static_cast<qsizetype>(it->size()));
    for (const auto& item : *it)
        out.append(read(item));
    return out;
}

} // namespace orvik
