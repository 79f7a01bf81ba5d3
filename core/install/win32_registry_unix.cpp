#include "core/install/win32_registry.h"

#include "core/system/errors.h"

namespace orvik {

// No registry here: the native call cannot be made, which callers catch.
namespace {
[[noreturn]] void unavailable() { throw UnsupportedError(QStringLiteral("Реестр Windows недоступен")); }
} // namespace

std::optional<QMap<QString, QString>> Win32Registry::read(RegHive, const QString&, const QStringList&) const {
    unavailable();
}

bool Win32Registry::writeString(RegHive, const QString&, const QString&, const QString&) const { unavailable(); }

bool Win32Registry::deleteValue(RegHive, const QString&, const QString&) const { unavailable(); }

} // namespace orvik
