/*
 * Reuses the Windows install logic on top of Wine by giving it a registry, a launcher and a file
 * test that all work on one shared prefix. The only step added is preparing that prefix before the
 * first install; after that the base class does the work. Updating the hub itself is refused here.
 */
#include "core/install/wine_installer.h"

#include "core/catalog/catalog.h"
#include "core/install/wine_process_launcher.h"
#include "core/install/wine_registry.h"

namespace orvik {

namespace {

// A file test for the registry's Windows paths: the file behind them in the prefix.
FileExists prefixFileExists(std::shared_ptr<WinePrefix> prefix) {
    // The lambda owns a share of the prefix, so the test stays valid for as long as the base class
    // keeps it.
    return [prefix](const QString& path) {
        // An installer just downloaded is a Linux path already.
        if (path.startsWith(QLatin1Char('/'))) return WindowsInstaller::defaultFileExists(path);
        // A path with no counterpart in the prefix counts as a missing file.
        const auto file = winePrefixFile(prefix->setup().prefix, path);
        return file && WindowsInstaller::defaultFileExists(*file);
    };
}

} // namespace

// The base class is initialised before _prefix, so prefixFileExists must take a copy; the move is
// valid only as the last use.
WineInstaller::WineInstaller(std::shared_ptr<WinePrefix> prefix, std::shared_ptr<const Win32Registry> registry,
                             std::shared_ptr<SystemProcessLauncher> launcher, InstallerDownload download)
    : WindowsInstaller(std::move(registry), std::move(launcher), std::move(download), prefixFileExists(prefix)),
      _prefix(std::move(prefix)) {}

std::shared_ptr<WineInstaller> WineInstaller::make(const WineSetup& setup, InstallerDownload download) {
    auto prefix = std::make_shared<WinePrefix>(setup);
    auto registry = std::make_shared<WineRegistry>(prefix);
    registry->warmUp();
    return std::make_shared<WineInstaller>(prefix, registry, std::make_shared<WineProcessLauncher>(prefix),
                                           std::move(download));
}

QCoro::Task<> WineInstaller::install(CatalogProduct product, InstallCancel cancel, InstallProgress onProgress,
                                     InstallStepCallback onStep) {
    // A local share keeps the prefix alive while prepare() is suspended.
    auto prefix = _prefix;
    // A product without a Windows release skips the preparation and is refused by the base class,
    // so no prefix is set up for nothing.
    if (product.windows.has_value() && !prefix->isPrepared()) {
        if (onStep) onStep(InstallStep::prepare);
        co_await prefix->prepare();
    }
    co_await WindowsInstaller::install(std::move(product), std::move(cancel), std::move(onProgress), std::move(onStep));
}

QCoro::Task<> WineInstaller::installSelf(CatalogProduct, InstallProgress, InstallStepCallback) {
    throw UnsupportedError(QStringLiteral("Обновление хаба через Wine недоступно"));
    co_return;
}

} // namespace orvik
