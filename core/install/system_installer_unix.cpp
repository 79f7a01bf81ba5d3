/*
 * Chooses the installer for start-up outside Windows: the Wine one when a setup is found,
 * otherwise the fallback that refuses every action. The Wine installer gets the verified download
 * as a plain function, so it does not depend on where files come from.
 */
#include "core/install/system_installer.h"

#include "core/install/download_verified.h"
#include "core/install/wine_installer.h"
#include "core/system/app_paths.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace orvik {

namespace {

QCoro::Task<QString> download(ReleaseFile file, InstallProgress onProgress, InstallCancel cancel) {
    co_return co_await downloadVerified(std::move(file), std::move(onProgress), std::move(cancel));
}

std::optional<WineSetup> systemWineSetup() {
    // Without wine on PATH the helper and the data directory are not even looked at.
    if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) return std::nullopt;
    // The helper sits beside the module, as the build and the package put it.
    return findWineSetup({}, QCoreApplication::applicationDirPath() + QStringLiteral("/data/orvik-registry.exe"),
                         AppPaths::dataDir());
}

} // namespace

std::shared_ptr<PlatformInstaller> makeSystemInstaller() {
    if (const auto setup = systemWineSetup()) return WineInstaller::make(*setup, &download);
    return std::make_shared<UnsupportedInstaller>();
}

} // namespace orvik
