#include "features/settings/autostart.h"

#include <QDir>

namespace orvik {

namespace {
const QString runKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString valueName = QStringLiteral("OrvikHub");
} // namespace

QString Autostart::command() const {
    return QLatin1Char('"') + QDir::toNativeSeparators(_executablePath) + QStringLiteral("\" --minimized");
}

std::optional<bool> Autostart::isEnabled() const {
    try {
        const auto values = _registry->read(RegHive::currentUser, runKey, {valueName});
        if (!values || !values->contains(valueName)) return false;
        return !values->value(valueName).isEmpty();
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
