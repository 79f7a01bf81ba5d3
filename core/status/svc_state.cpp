/*
 * Converts service states between their wire names and the enum. The two functions mirror each
 * other, so a new state needs an entry in both.
 */
#include "core/status/svc_state.h"

namespace orvik {

SvcState parseSvcState(const Json& value) {
    // get_ref requires a value that really holds a string, so other JSON types are turned away
    // first.
    if (!value.is_string())
        return SvcState::unknown;
    const auto& s = value.get_ref<const std::string&>();
    if (s == "ok")
        return SvcState::ok;
    if (s == "slow")
        return SvcState::slow;
    if (s == "down")
        return SvcState::down;
    if (s == "blocked")
        return SvcState::blocked;
    return SvcState::unknown;
}

QString svcStateName(SvcState state) {
    switch (state) {
    case SvcState::ok: return QStringLiteral("ok");
    case SvcState::slow: return QStringLiteral("slow");
    case SvcState::down: return QStringLiteral("down");
    case SvcState::blocked: return QStringLiteral("blocked");
    case SvcState::unknown: break;
    }
    return QStringLiteral("unknown");
}

} // namespace orvik
