/*
 * Implements the registry operations on Windows by converting Qt strings to wide strings, making
 * the native call and converting the results back. Every native call goes through one wrapper, so
 * callers meet a HubError instead of a standard library exception.
 */
#include "core/install/win32_registry.h"

#include "core/system/errors.h"
#include "platform/win32/registry.h"

#include <stdexcept>
#include <vector>

namespace orvik {

namespace {

win32::Hive nativeHive(RegHive hive) {
    return hive == RegHive::currentUser ? win32::Hive::currentUser : win32::Hive::localMachine;
}

// A native call that cannot be made reaches the caller as the hub's error.
template <typename F>
auto guarded(F&& call) {
    // Only std::runtime_error and its subclasses are translated; anything else, such as
    // std::bad_alloc, passes through unchanged.
    try {
        return call();
    } catch (const std::runtime_error& e) {
        throw HubError(QString::fromUtf8(e.what()));
    }
}

} // namespace

std::optional<QMap<QString, QString>> Win32Registry::read(RegHive hive, const QString& path,
                                                          const QStringList& names) const {
    std::vector<std::wstring> wide;
    wide.reserve(names.size());
    for (const QString& name : names) wide.push_back(name.toStdWString());
    const auto values = guarded([&] { return win32::regRead(nativeHive(hive), path.toStdWString(), wide); });
    // None and an empty map differ: none means the key did not open, an empty map that it opened
    // without any of the requested string values. Callers use this to test whether a key exists.
    if (!values) return std::nullopt;
    QMap<QString, QString> out;
    for (const auto& [name, value] : *values) out.insert(QString::fromStdWString(name), QString::fromStdWString(value));
    return out;
}

bool Win32Registry::writeString(RegHive hive, const QString& path, const QString& name, const QString& value) const {
    return guarded([&] {
        return win32::regWriteString(nativeHive(hive), path.toStdWString(), name.toStdWString(), value.toStdWString());
    });
}

bool Win32Registry::deleteValue(RegHive hive, const QString& path, const QString& name) const {
    return guarded([&] { return win32::regDeleteValue(nativeHive(hive), path.toStdWString(), name.toStdWString()); });
}

} // namespace orvik
