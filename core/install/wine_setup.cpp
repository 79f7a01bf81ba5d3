/*
 * Builds what is needed to start a program under Wine: the environment, the command and the Linux
 * path behind a Windows one. findWineSetup finds the parts once, and wineCommand then combines
 * that setup with a program path, its arguments and a base environment. Nothing here starts a
 * process or creates a file.
 */
#include "core/install/wine_setup.h"

#include "platform/win32/inno_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace orvik {

QProcessEnvironment wineEnvironment(const WineSetup& setup, QProcessEnvironment base) {
    base.insert(QStringLiteral("WINEPREFIX"), setup.prefix);
    base.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    base.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
    // Nothing after "=" disables both DLLs. The insert replaces an override list inherited from
    // the user's environment.
    base.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    // A server of another prefix must not be reached through an inherited socket path.
    base.remove(QStringLiteral("WINESERVER"));
    return base;
}

WineCommand wineCommand(const WineSetup& setup, const QString& path, const QStringList& args,
                        const QProcessEnvironment& base, const QString& windowsWorkingDirectory) {
    WineCommand c;
    c.program = setup.wine;
    c.arguments << path << args;
    c.environment = wineEnvironment(setup, base);
    // A folder that cannot be mapped, for example one with "..", leaves the field empty and does
    // not stop the start.
    if (!windowsWorkingDirectory.isEmpty()) c.workingDirectory = winePrefixFile(setup.prefix, windowsWorkingDirectory).value_or(QString());
    return c;
}

// With prefix "/p", "C:\Games\a.exe" starts at "/p/dosdevices/c:" and becomes
// "/p/dosdevices/c:/games/a.exe" if the folder on disk is named "games".
std::optional<QString> winePrefixFile(const QString& prefix, const QString& windowsPath) {
    const std::wstring wide = windowsPath.toStdWString();
    // The length test comes first so that wide[1] exists. The colon test refuses paths without a
    // drive, such as "\\server\share".
    if (wide.size() < 3 || !win32::isAbsoluteWindowsPath(wide) || wide[1] != L':') return std::nullopt;
    const QChar drive = windowsPath.at(0).toLower();
    if (drive < QLatin1Char('a') || drive > QLatin1Char('z')) return std::nullopt;
    const QStringList raw = windowsPath.mid(3).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    QString current = prefix + QStringLiteral("/dosdevices/") + drive + QLatin1Char(':');
    for (const QString& segment : raw) {
        if (segment == QLatin1String(".")) continue;
        if (segment == QLatin1String("..")) return std::nullopt;
        QString next = segment;
        const QDir dir(current);
        // An exact name wins over one that differs in case, and the folder is listed only when
        // there is no exact one. Below a missing folder the list is empty, so the remaining
        // segments stay as written.
        if (!QFileInfo::exists(current + QLatin1Char('/') + segment)) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : entries)
                if (entry.compare(segment, Qt::CaseInsensitive) == 0) {
                    next = entry;
                    break;
                }
        }
        current += QLatin1Char('/') + next;
    }
    return current;
}

std::optional<WineSetup> findWineSetup(const QStringList& searchPaths, const QString& registryHelper,
                                       const QString& dataDir) {
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"), searchPaths);
    // The prefix need not exist yet; WinePrefix::prepare() makes it later.
    if (wine.isEmpty() || !QFileInfo(registryHelper).isFile()) return std::nullopt;
    return WineSetup{wine, dataDir + QStringLiteral("/wine"), registryHelper};
}

// prepare() writes this file last, after wineboot succeeded, so an interrupted setup has no mark
// and is run again.
QString winePreparedMark(const QString& prefix) { return prefix + QStringLiteral("/.orvik-prepared"); }

} // namespace orvik
