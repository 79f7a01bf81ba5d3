#pragma once

#include "core/catalog/semver.h"
#include "core/install/win32_registry.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orvik {

// One Inno Setup uninstall entry as found in the registry.
struct InnoEntry {
    RegHive hive = RegHive::currentUser;
    QString keyPath; // where it was found, under `hive`
    std::optional<SemVer> version;         // "DisplayVersion"
    std::optional<QString> location;       // "InstallLocation"
    std::optional<QString> uninstallString; // "UninstallString"
};

// Inno Setup's registry entries and the checks on the paths they name.
class Inno {
public:
    // Local machine, local machine's 32-bit view, current user: "<appId>_is1" under each.
    static std::vector<std::pair<RegHive, QString>> keysFor(const QString& appId);
    // The first of those keys that opens, even with none of its values present.
    static std::optional<InnoEntry> find(const Win32Registry& registry, const QString& appId);
    // The program's executable in its install folder, or none.
    static std::optional<QString> launchPath(const std::optional<QString>& location, const QString& exe);
    // The uninstaller of an uninstall string, only when it is Inno's uninsNNN.exe directly
    // in the local install folder; else none.
    static std::optional<QString> safeUninstaller(const std::optional<QString>& uninstallString,
                                                  const std::optional<QString>& location);
};

} // namespace orvik
