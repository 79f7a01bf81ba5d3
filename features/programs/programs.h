#pragma once

#include "core/catalog/catalog.h"
#include "core/catalog/semver.h"
#include "core/install/platform_installer.h"
#include "features/programs/catalog_feed.h"
#include "features/programs/row_state.h"
#include "features/programs/self_progress.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvik {

// The default of `Programs::canUpdateSelf`: only the Windows installer on Windows updates
// the hub (a Linux hub installing Windows programs through Wine is not the Windows hub).
bool updatesHubItself(const PlatformInstaller& installer);

// `automatic` marks an install started by the automatic update (a failure is then
// remembered in `failedAuto`).
struct UpdateOptions {
    bool automatic = false;
};

// The one controller behind the Apps tab and the tray's update count: rows from the
// catalog and the installed versions, jobs with progress and cancellation, error texts,
// updates, the hub's own update and the automatic updates. Notifies after each visible
// change (except after `cancel`).
class Programs : public QObject {
    Q_OBJECT
public:
    static Programs& instance();
    explicit Programs(CatalogFeed feed, QObject* parent = nullptr);
    ~Programs() override;

    // Collaborators, replaced by tests.
    std::function<std::shared_ptr<PlatformInstaller>()> installerSource = &PlatformInstaller::currentShared;
    // The app version service; may throw.
    std::function<QString()> versionService;
    // Whether an installer can update the hub itself (the default: it is a WindowsInstaller).
    std::function<bool(const PlatformInstaller&)> canUpdateSelf;
    // Set by the background to its exit routine; awaited once the hub's installer started.
    std::function<QCoro::Task<>()> onExitForUpdate;

    // "id@version" with the Windows version, else the Android one, else null.
    static QString productKey(const CatalogProduct& product);
    // The updates that may install without asking: no admin rights, not failed before at
    // this version.
    static std::vector<CatalogProduct> autoCandidates(const std::vector<CatalogProduct>& updates,
                                                      const QSet<QString>& failedAuto);

    QCoro::Task<> init();
    QCoro::Task<> scan();
    // True when the install finished. Also used for updates.
    QCoro::Task<bool> install(CatalogProduct product, UpdateOptions options = {});
    QCoro::Task<> updateAll();
    // Failures reach the caller.
    QCoro::Task<> uninstall(CatalogProduct product);
    QCoro::Task<> launch(CatalogProduct product);
    void cancel(const CatalogProduct& product);
    void dismissError(const CatalogProduct& product);
    QCoro::Task<> runSelfUpdate(UpdateOptions options = {});
    // Returns how many programs were updated.
    QCoro::Task<int> autoUpdate(bool includeSelf);

    // True while the installer in force installs Windows releases (the Windows installer,
    // natively or through Wine): the Windows release then gives a product's latest version,
    // else the Android one. Read at each call: start-up may replace the installer.
    bool isWindows() const;
    // Whether the installer in force can act on the product. The unsupported installer acts
    // on nothing, so its rows are unavailable rather than offering actions that only fail.
    bool supports(const CatalogProduct& product) const;

    std::vector<CatalogProduct> products() const;
    RowState stateOf(const CatalogProduct& product) const;
    std::vector<CatalogProduct> updates() const;
    std::optional<CatalogProduct> selfUpdate() const;
    int updateCount() const;
    int supportedCount() const;
    int installedCount() const;
    // A job runs, or the hub's own update (which lets no other job start).
    bool anyBusy() const { return !_jobs.isEmpty() || _selfProgress.value().has_value(); }
    bool scanned() const { return _scanned; }
    const QString& versionText() const { return _versionText; }
    const std::optional<SemVer>& hubVersion() const { return _hubVersion; }
    SelfProgress& selfProgress() { return _selfProgress; }
    const SelfProgress& selfProgress() const { return _selfProgress; }
    const std::optional<QString>& selfError() const { return _selfError; }
    const QMap<QString, QString>& errors() const { return _errors; }
    const QSet<QString>& failedAuto() const { return _failedAuto; }

signals:
    void changed();

private:
    struct Job {
        RowPhase phase = RowPhase::downloading;
        qint64 received = 0;
        qint64 total = 0;
        std::optional<InstallStep> step;
        bool removing = false;
        std::shared_ptr<CancelSignal> cancelSignal = std::make_shared<CancelSignal>();
        bool cancelled = false;
    };

    std::shared_ptr<PlatformInstaller> _installer() const;
    bool _selfCapable(const std::shared_ptr<PlatformInstaller>& installer) const;
    static bool _supports(const PlatformInstaller& installer, const CatalogProduct& product);
    void _catalogCheck();
    QCoro::Task<> _rescan(CatalogProduct product);
    std::shared_ptr<Job> _startJob(const QString& id, RowPhase phase, bool removing);
    void _endJob(const QString& id, const std::shared_ptr<Job>& job);

    CatalogFeed _feed;
    bool _initDone = false;
    QMap<QString, std::optional<InstalledInfo>> _installedById;
    QMap<QString, std::shared_ptr<Job>> _jobs;
    QMap<QString, QString> _errors;
    QSet<QString> _failedAuto;
    bool _scanned = false;
    std::optional<SemVer> _hubVersion;
    QString _versionText;
    std::shared_ptr<const Catalog> _lastCatalog;
    SelfProgress _selfProgress;
    std::optional<QString> _selfError;
};

} // namespace orvik
