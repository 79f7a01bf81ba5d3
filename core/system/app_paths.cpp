/*
 * Works out and creates the data directory once, then derives the settings and downloads paths
 * from it. init() must finish before any path is read, as the result lives in process-wide
 * variables.
 */
#include "core/system/app_paths.h"

#include "core/system/errors.h"

#include <QDir>
#include <QFile>

namespace orvik {
namespace {
QString g_dataDir;
bool g_initialised = false;
} // namespace

QString AppPaths::join(const QString& a, const QString& b) {
    // Avoids a doubled separator when the base already ends in one, such as a drive root "C:\".
    if (a.endsWith(QDir::separator()) || a.endsWith(QLatin1Char('/')))
        return a + b;
    return a + QDir::separator() + b;
}

QCoro::Task<> AppPaths::init() {
    if (g_initialised)
        throw StateError("dataDir: AppPaths.init() was already run");
    const QString dir = join(_baseDir(), QStringLiteral("OrvikHub"));
    if (!QDir().mkpath(dir))
        throw HubError(QStringLiteral("Cannot create the data directory: ") + dir);
#ifndef _WIN32
    // Per-user data: nobody else may read it.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    g_dataDir = QDir::toNativeSeparators(dir);
    // Set only once the directory exists, so init() may be called again after a failure.
    g_initialised = true;
    co_return;
}

QString AppPaths::dataDir() {
    if (!g_initialised)
        throw StateError("dataDir: read before AppPaths.init()");
    return g_dataDir;
}

QString AppPaths::settingsFile() { return join(dataDir(), QStringLiteral("settings.json")); }

QString AppPaths::downloadsDir() {
    const QString dir = join(dataDir(), QStringLiteral("downloads"));
    if (!QDir(dir).exists())
        QDir().mkpath(dir);
    return dir;
}

void AppPaths::_resetForTests() {
    g_dataDir.clear();
    g_initialised = false;
}

} // namespace orvik
