#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvik {

// Where the hub's Wine lives: the `wine` program, the hub's own prefix (never the user's
// default one) and the registry helper built with MinGW.
struct WineSetup {
    QString wine;
    QString prefix;
    QString registryHelper;
};

// One program start through Wine, as handed to the process start: an argument list, never
// a shell command line.
struct WineCommand {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    QString workingDirectory; // a Linux folder; empty: none
    bool operator==(const WineCommand&) const = default;
};

// The caller's environment with the prefix chosen, Wine's debug output off and no
// prompts to download Mono or Gecko (installers need neither).
QProcessEnvironment wineEnvironment(const WineSetup& setup, QProcessEnvironment base);

// `path` (a Linux path or a Windows path in the prefix) run through wine with `args`;
// `windowsWorkingDirectory`, when given, is mapped to its folder in the prefix.
WineCommand wineCommand(const WineSetup& setup, const QString& path, const QStringList& args,
                        const QProcessEnvironment& base, const QString& windowsWorkingDirectory = QString());

// The prefix's file for an absolute Windows path on one of its drives ("C:\x" is
// <prefix>/dosdevices/c:/x). Windows names ignore case, so each existing segment is
// matched without case; missing segments are kept as written. None for a path that is not
// absolute on a drive letter, or that climbs out with "..".
std::optional<QString> winePrefixFile(const QString& prefix, const QString& windowsPath);

// The setup when a `wine` program is on `searchPaths` (empty: the PATH) and the registry
// helper exists: the prefix is the data directory's "wine". Else none (no Wine support).
std::optional<WineSetup> findWineSetup(const QStringList& searchPaths, const QString& registryHelper,
                                       const QString& dataDir);

// The file the prepared prefix carries once the hub set it up.
QString winePreparedMark(const QString& prefix);

} // namespace orvik
