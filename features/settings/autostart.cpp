/*
 * Settles which executable path autostart uses, falling back to the application's own file, and
 * provides one shared Autostart, built on the first instance() call.
 */
#include "features/settings/autostart.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orvik {

namespace {

QString resolvedSelf() {
    const QString path = QCoreApplication::applicationFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when the file does not exist; the unresolved path then serves.
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

Autostart::Autostart(QString executablePath, std::shared_ptr<const Win32Registry> registry)
    : _executablePath(executablePath.isEmpty() ? resolvedSelf() : std::move(executablePath)),
      _registry(std::move(registry)) {}

Autostart& Autostart::instance() {
    static Autostart autostart;
    return autostart;
}

} // namespace orvik
