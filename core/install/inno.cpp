/*
 * Finds an Inno Setup installation in the registry and works out the paths to start or remove it.
 * The key list, the value lookup and the path checks come from the win32 rules, which work on
 * std::wstring; the code here reads the registry and converts between those strings and QString.
 * The location and uninstall string that find returns are what launchPath and safeUninstaller
 * take.
 */
#include "core/install/inno.h"

#include "platform/win32/inno_rules.h"

namespace orvik {

namespace {

RegHive hiveOf(win32::Hive hive) {
    // Any value other than currentUser maps to localMachine, so a new win32::Hive value would need
    // its own case here.
    return hive == win32::Hive::currentUser ? RegHive::currentUser : RegHive::localMachine;
}

// An absent text stays absent instead of becoming an empty string, so the rules receive the two as
// different inputs.
std::optional<std::wstring> wide(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toStdWString();
}

std::optional<QString> qt(const std::optional<std::wstring>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdWString(*text);
}

} // namespace

std::vector<std::pair<RegHive, QString>> Inno::keysFor(const QString& appId) {
    std::vector<std::pair<RegHive, QString>> keys;
    for (const win32::InnoKey& key : win32::innoKeysFor(appId.toStdWString()))
        keys.emplace_back(hiveOf(key.hive), QString::fromStdWString(key.path));
    return keys;
}

std::optional<InnoEntry> Inno::find(const Win32Registry& registry, const QString& appId) {
    const QStringList names{QStringLiteral("DisplayVersion"), QStringLiteral("InstallLocation"),
                            QStringLiteral("UninstallString")};
    for (const auto& [hive, path] : keysFor(appId)) {
        const auto values = registry.read(hive, path, names);
        if (!values) continue;
        std::map<std::wstring, std::wstring> native;
        for (auto it = values->cbegin(); it != values->cend(); ++it)
            native.emplace(it.key().toStdWString(), it.value().toStdWString());
        InnoEntry entry;
        entry.hive = hive;
        entry.keyPath = path;
        const auto version = qt(win32::innoValue(native, L"DisplayVersion"));
        // A missing DisplayVersion and one that tryParse cannot read both leave the version empty;
        // the entry still counts as found.
        entry.version = version ? SemVer::tryParse(*version) : std::nullopt;
        entry.location = qt(win32::innoValue(native, L"InstallLocation"));
        entry.uninstallString = qt(win32::innoValue(native, L"UninstallString"));
        // The first key that opens ends the search, even if a later one holds fuller values.
        return entry;
    }
    return std::nullopt;
}

std::optional<QString> Inno::launchPath(const std::optional<QString>& location, const QString& exe) {
    return qt(win32::innoLaunchPath(wide(location), exe.toStdWString()));
}

std::optional<QString> Inno::safeUninstaller(const std::optional<QString>& uninstallString,
                                             const std::optional<QString>& location) {
    return qt(win32::innoSafeUninstaller(wide(uninstallString), wide(location)));
}

} // namespace orvik
