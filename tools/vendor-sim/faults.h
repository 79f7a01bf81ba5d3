#pragma once

#include "wire.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace vendorsim {

// One switchable misbehaviour of one endpoint.
struct Fault {
    QString kind;      // see kinds()
    int status = 503;  // for "status"
    QString code;      // for "status": the error code of the admin error object
    QString message;   // for "status": its message
    int delayMs = 0;   // for "delay"; any other kind waits this long first
    int times = -1;    // how many requests it still hits; -1: until cleared

    Json toJson() const;
    // Throws std::invalid_argument with a readable reason.
    static Fault fromJson(const Json& j);
};

class FaultTable {
public:
    static const QStringList& endpoints();
    static const QStringList& kinds();
    static QString describeKind(const QString& kind);
    static QString describeEndpoint(const QString& endpoint);

    void set(const QString& endpoint, const Fault& fault);  // throws std::invalid_argument
    void clear(const QString& endpoint);
    void clearAll() { _faults.clear(); }
    // The fault for this request, if any; counts one hit.
    std::optional<Fault> take(const QString& endpoint);
    std::optional<Fault> peek(const QString& endpoint) const;
    Json toJson() const;

private:
    QHash<QString, Fault> _faults;
};

} // namespace vendorsim
