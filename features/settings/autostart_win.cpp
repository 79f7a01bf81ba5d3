// The Run value "OrvikHub" under the current user's key: the rules live in platform/win32
// (run under Wine); this file only adapts Qt types.
#include "features/settings/autostart.h"

#include "platform/win32/launch_rules.h"

#include <optional>

namespace orvik {

namespace {
const QString runKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString valueName = QStringLiteral("OrvikHub");
} // namespace

QString Autostart::command() const {
    return QString::fromStdWString(win32::autostartCommand(_executablePath.toStdWString()));
}

std::optional<bool> Autostart::isEnabled() const {
    try {
        const auto values = _registry->read(RegHive::currentUser, runKey, {valueName});
        std::optional<std::wstring> value;
        if (values && values->contains(valueName)) value = values->value(valueName).toStdWString();
        return win32::autostartEntryPresent(value);
    } catch (...) {
        return std::nullopt;
    }
}

bool Autostart::set(bool enable) const {
    try {
        return enable ? _registry->writeString(RegHive::currentUser, runKey, valueName, command())
                      : _registry->deleteValue(RegHive::currentUser, runKey, valueName);
    } catch (...) {
        return false;
    }
}

} // namespace orvik
