#pragma once

#include "core/install/wine_prefix.h"
#include "core/install/windows_installer.h"

#include <memory>

namespace orvik {

// The Windows installer on Linux, through Wine: the same catalog, verified downloads,
// silent Inno Setup runs, registry detection and uninstall checks, in the hub's own
// prefix. The registry's Windows paths stay Windows paths; only the file tests look at
// the prefix's files. The hub never updates itself through Wine (the Linux hub is not the
// Windows hub).
class WineInstaller : public WindowsInstaller {
public:
    WineInstaller(std::shared_ptr<WinePrefix> prefix, std::shared_ptr<const Win32Registry> registry,
                  std::shared_ptr<SystemProcessLauncher> launcher, InstallerDownload download);

    // Wired to the real Wine: the registry helper and the launcher, in `setup.prefix`.
    static std::shared_ptr<WineInstaller> make(const WineSetup& setup, InstallerDownload download);

    // A first install prepares the prefix before the download, reporting step `prepare`.
    QCoro::Task<> install(CatalogProduct product, InstallCancel cancel, InstallProgress onProgress,
                          InstallStepCallback onStep) override;
    // Refused with UnsupportedError.
    QCoro::Task<> installSelf(CatalogProduct product, InstallProgress onProgress,
                              InstallStepCallback onStep) override;

    const std::shared_ptr<WinePrefix>& prefix() const noexcept { return _prefix; }

private:
    std::shared_ptr<WinePrefix> _prefix;
};

} // namespace orvik
