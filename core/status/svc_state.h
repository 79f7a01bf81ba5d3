#pragma once

#include "core/system/json.h"

#include <QString>

namespace orvik {

// A service's state: server column, Russia column, a day of history, an incident's kind.
enum class SvcState { ok, slow, down, blocked, unknown };

// The five wire names, compared exactly; anything else (another text, a number, null, a
// missing key passed as null) is `unknown`.
SvcState parseSvcState(const Json& value);

// The wire name of a state.
QString svcStateName(SvcState state);

} // namespace orvik
