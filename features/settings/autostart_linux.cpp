#include "features/settings/autostart.h"

#include "core/system/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvik {

namespace {

QString entryPath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/orvik-hub.desktop");
}

// One argument of an Exec line: double-quoted, with the characters the desktop entry
// format reserves inside quotes escaped; a backslash is doubled once more because the
// whole value is itself an escaped string, and "%" is doubled as it starts field codes.
QString quotedExecArgument(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            out += QStringLiteral("\\") + c;
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\\\\\");
        else if (c == QLatin1Char('%'))
            out += QStringLiteral("%%");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

std::optional<QString> execLine(const QByteArray& entry) {
    for (const QByteArray& line : entry.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QStringLiteral("Exec="))) return text.mid(5).trimmed();
    }
    return std::nullopt;
}

// Installed, the program is <prefix>/lib/orvik-hub/OrvikHub and <prefix>/bin/orvik-hub links
// to it: the entry then names that launcher, the program's public name. Without such a link
// to this very program (a build tree, another installation's launcher) it keeps the
// program's own path.
QString launcherOrSelf(const QString& executable) {
    const QString launcher = QDir::cleanPath(QFileInfo(executable).absolutePath() + QStringLiteral("/../../bin/orvik-hub"));
    const QString target = QFileInfo(launcher).canonicalFilePath();
    return !target.isEmpty() && target == QFileInfo(executable).canonicalFilePath() ? launcher : executable;
}

} // namespace

QString Autostart::command() const {
    return quotedExecArgument(launcherOrSelf(_executablePath)) + QStringLiteral(" --minimized");
}

std::optional<bool> Autostart::isEnabled() const {
    const QString path = entryPath();
    if (!QFile::exists(path)) return false;
    const auto bytes = readWholeFile(path, kMaxSmallFileBytes);
    if (!bytes) return std::nullopt;
    const auto exec = execLine(*bytes);
    return exec && !exec->isEmpty();
}

bool Autostart::set(bool enable) const {
    const QString path = entryPath();
    if (!enable) return !QFile::exists(path) || QFile::remove(path);
    // A line break in the path would end the Exec line early and add lines of its own.
    if (_executablePath.contains(QLatin1Char('\n')) || _executablePath.contains(QLatin1Char('\r'))) return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Orvik Hub\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(command());
    return writeFileAtomic(path, entry.toUtf8());
}

} // namespace orvik
