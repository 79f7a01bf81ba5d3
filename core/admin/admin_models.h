#pragma once

#include "core/system/json.h"
#include "core/system/local_text.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvik {

// The run state of a service unit; UnitRun::parse reads the wire strings.
struct UnitRun {
    enum Value { running, failed, inactive, slow };
    // The member whose name equals the value exactly; anything else (another word, another
    // case, a non-string, an absent key = nullptr) is `inactive`.
    static Value parse(const Json* value);
};

// One service unit of the server.
struct UnitState {
    QString unit;
    LocalText name;
    UnitRun::Value state = UnitRun::inactive;

    static UnitState fromJson(const Json& value);
};

// The answer of "admin/server".
struct ServerInfo {
    QString ip;
    std::optional<QDateTime> ipChangedAt;
    std::chrono::seconds uptime{0};
    double cpuPct = 0;
    double memPct = 0;
    double diskPct = 0;
    std::optional<double> balanceRub;
    std::int64_t ipChangePriceRub = 0;
    QList<UnitState> units;

    static ServerInfo fromJson(const Json& value);
};

// One line of the server journal.
struct LogLine {
    QDateTime at;
    QString level;
    QString text;

    static LogLine fromJson(const Json& value);
    // The journal answer: an object whose "lines" is an array of lines, order kept.
    static QList<LogLine> listFromJson(const Json& answer);
};

// The answer of "admin/actions".
struct ActionResult {
    bool ok = false;
    LocalText message;

    static ActionResult fromJson(const Json& value);
};

// The answer of the sign-in exchange.
struct OwnerAuth {
    QString token;
    QDateTime expiresAt;
    QString name;

    static OwnerAuth fromJson(const Json& value);
};

// An action's result as the Server screen reports it; `text` is in the user's language.
struct ActionOutcome {
    bool ok = false;
    QString text;
};

} // namespace orvik
