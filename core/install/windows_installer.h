#pragma once

#include "core/catalog/release_file.h"
#include "core/install/installer_hold.h"
#include "core/install/platform_installer.h"
#include "core/install/system_process_launcher.h"
#include "core/install/win32_registry.h"

#include <chrono>
#include <functional>
#include <memory>

namespace orvik {

// The verified download (downloadVerified in the hub): the local path of the proven file.
using InstallerDownload = std::function<QCoro::Task<QString>(ReleaseFile file, InstallProgress onProgress,
                                                             InstallCancel cancel)>;
using FileExists = std::function<bool(const QString& path)>;

// Installs, launches and removes the vendor's Inno Setup programs; what is installed is
// read from Inno Setup's uninstall entries every time.
class WindowsInstaller : public PlatformInstaller {
public:
    WindowsInstaller(std::shared_ptr<const Win32Registry> registry, std::shared_ptr<SystemProcessLauncher> launcher,
                     InstallerDownload download, FileExists fileExists = defaultFileExists);

    // Whether a file exists at that path (not a folder).
    static bool defaultFileExists(const QString& path);

    bool installsWindowsReleases() const override { return true; }
    bool supports(const CatalogProduct& product) const override;
    QCoro::Task<std::optional<InstalledInfo>> installed(CatalogProduct product) override;
    QCoro::Task<> install(CatalogProduct product, InstallCancel cancel, InstallProgress onProgress,
                          InstallStepCallback onStep) override;
    // Starts the hub's own installer and returns without waiting (the hub is about to exit).
    QCoro::Task<> installSelf(CatalogProduct product, InstallProgress onProgress,
                              InstallStepCallback onStep) override;
    QCoro::Task<> launch(CatalogProduct product) override;
    // Also waits (bounded) until the uninstall entry is gone: Inno's uninstaller re-runs
    // from the temp folder, so its exit code comes before the removal.
    QCoro::Task<> uninstall(CatalogProduct product) override;

    // How often and how long uninstall looks for the entry to go (500 ms, 60 s).
    void setUninstallWait(std::chrono::milliseconds interval, std::chrono::milliseconds limit);

private:
    struct Fetched {
        QString path;
        std::shared_ptr<InstallerHold> hold; // the checked file, held until its process started
    };
    QCoro::Task<Fetched> _fetch(const CatalogProduct& product, InstallCancel cancel, InstallProgress onProgress,
                                const InstallStepCallback& onStep);

    std::shared_ptr<const Win32Registry> _registry;
    std::shared_ptr<SystemProcessLauncher> _launcher;
    InstallerDownload _download;
    FileExists _fileExists;
    std::chrono::milliseconds _uninstallPoll{500};
    std::chrono::milliseconds _uninstallLimit{60000};
};

} // namespace orvik
