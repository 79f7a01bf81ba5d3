#pragma once

#include "core/catalog/semver.h"
#include "core/install/download_verified.h"
#include "core/system/errors.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace orvik {

struct CatalogProduct;

// The steps of one install, reported in this order as each begins. `prepare` comes only
// where the platform first sets itself up for installs (the Wine prefix on Linux).
enum class InstallStep { prepare, download, verify, install, done };

// What the registry says about an installed program. `version` is none when the
// registered version does not parse.
struct InstalledInfo {
    std::optional<SemVer> version;
};

// Bytes received so far and the catalog's total size.
using InstallProgress = DownloadProgress;
using InstallStepCallback = std::function<void(InstallStep)>;
// Handed on to the download; null when the install cannot be cancelled.
using InstallCancel = std::shared_ptr<CancelSignal>;

// A refusal with a ready, localised message.
class InstallRefused : public HubError {
public:
    using HubError::HubError;
};

// The user declined the administrator prompt.
class InstallCancelled : public HubError {
public:
    InstallCancelled();
};

// An installer or uninstaller that ran and failed (code >= 0, its exit code, read as an
// unsigned 32-bit value on Windows) or could not be started (code < 0); or one that was
// ended by a signal (`crashed`, outside Windows).
class InstallFailed : public HubError {
public:
    explicit InstallFailed(qint64 code);
    static InstallFailed crashed(int signal);
    qint64 code() const noexcept { return _code; }
    // The signal that ended the program, when it crashed.
    std::optional<int> signal() const noexcept { return _signal; }

private:
    InstallFailed(qint64 code, int signal);
    qint64 _code;
    std::optional<int> _signal;
};

// The installer the whole hub talks to. `current()` starts as an UnsupportedInstaller;
// start-up replaces it where the platform can install.
class PlatformInstaller {
public:
    virtual ~PlatformInstaller();

    static PlatformInstaller& current();
    static void setCurrent(std::shared_ptr<PlatformInstaller> installer);
    static std::shared_ptr<PlatformInstaller> currentShared();

    // Whether this installer installs the catalog's Windows releases (the Windows
    // installer, natively or through Wine). Screens show Windows texts and sizes then.
    virtual bool installsWindowsReleases() const { return false; }
    // Whether this installer can handle the product at all.
    virtual bool supports(const CatalogProduct& product) const = 0;
    // None: not installed.
    virtual QCoro::Task<std::optional<InstalledInfo>> installed(CatalogProduct product) = 0;
    // Download, verify and run the installer. Fails with InstallRefused, InstallCancelled,
    // InstallFailed, DownloadFailed or UnsupportedError.
    virtual QCoro::Task<> install(CatalogProduct product, InstallCancel cancel,
                                  InstallProgress onProgress, InstallStepCallback onStep) = 0;
    // The hub's own update: starts the installer and does not wait for it.
    virtual QCoro::Task<> installSelf(CatalogProduct product, InstallProgress onProgress,
                                      InstallStepCallback onStep) = 0;
    virtual QCoro::Task<> launch(CatalogProduct product) = 0;
    virtual QCoro::Task<> uninstall(CatalogProduct product) = 0;
};

// The installer of platforms without install support.
class UnsupportedInstaller : public PlatformInstaller {
public:
    bool supports(const CatalogProduct& product) const override;
    QCoro::Task<std::optional<InstalledInfo>> installed(CatalogProduct product) override;
    QCoro::Task<> install(CatalogProduct product, InstallCancel cancel, InstallProgress onProgress,
                          InstallStepCallback onStep) override;
    QCoro::Task<> installSelf(CatalogProduct product, InstallProgress onProgress,
                              InstallStepCallback onStep) override;
    QCoro::Task<> launch(CatalogProduct product) override;
    QCoro::Task<> uninstall(CatalogProduct product) override;
};

} // namespace orvik
