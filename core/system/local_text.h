#pragma once

#include "core/system/json.h"

#include <QString>

namespace orvik {

// A Russian/English text pair from the vendor's JSON; tr(LocalText) picks one.
struct LocalText {
    QString ru;
    QString en;

    // Requires an object with non-empty strings "ru" and "en"; FormatError otherwise.
    static LocalText fromJson(const Json& value);
    bool operator==(const LocalText&) const = default;
};

} // namespace orvik
