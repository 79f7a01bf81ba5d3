/*
 * Combines the catalog, the installer's answers about installed versions, running jobs and stored
 * errors into one state per row, and runs installs, removals and updates as coroutines. A new
 * catalog starts a scan, the scan fills `_installedById`, and `stateOf` works out each row from
 * the maps when asked, so no phase has to be kept in step. A job stays in `_jobs` until its
 * installer call is over and locks its program meanwhile; a set `_selfProgress` keeps installs and
 * removals from starting. Coroutines that use members after a wait hold a QPointer, since the
 * controller may be destroyed while they are suspended.
 */
#include "features/programs/programs.h"

#include "core/catalog/catalog_service.h"
#include "core/install/windows_installer.h"
#include "core/system/app_version.h"
#include "features/programs/install_error_text.h"

#include <QOperatingSystemVersion>
#include <QPointer>

namespace orvik {
namespace {

const QString hubId = QStringLiteral("hub");

// Empty when the product has no release for the platform; `stateOf` then cannot report an update.
std::optional<SemVer> latestVersion(const CatalogProduct& product, bool isWindows) {
    if (isWindows)
        return product.windows ? std::optional(product.windows->version) : std::nullopt;
    return product.android ? std::optional(product.android->version) : std::nullopt;
}

} // namespace

bool updatesHubItself(const PlatformInstaller& installer) {
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows &&
           dynamic_cast<const WindowsInstaller*>(&installer) != nullptr;
}

Programs& Programs::instance() {
    // Lives until the process ends, like the catalog service it listens to.
    static Programs* programs = new Programs(CatalogFeed::of(CatalogService::instance()));
    return *programs;
}

// Nothing runs yet. `versionService` is read once, in `init`, so a replacement must be set before
// that; `installerSource` and `canUpdateSelf` are consulted at each use.
Programs::Programs(CatalogFeed feed, QObject* parent)
    : QObject(parent),
      versionService(&AppVersion::version),
      canUpdateSelf(&updatesHubItself),
      _feed(std::move(feed)) {}

Programs::~Programs() = default;

QString Programs::productKey(const CatalogProduct& product) {
    QString version = QStringLiteral("null");
    if (product.windows)
        version = product.windows->version.toString();
    else if (product.android)
        version = product.android->version.toString();
    return product.id + QLatin1Char('@') + version;
}

// Products without a Windows release are dropped, whatever their Android release says. The order
// of `updates` is kept.
std::vector<CatalogProduct> Programs::autoCandidates(const std::vector<CatalogProduct>& updates,
                                                     const QSet<QString>& failedAuto) {
    std::vector<CatalogProduct> out;
    for (const CatalogProduct& p : updates)
        if (p.windows && !p.windows->admin && !failedAuto.contains(productKey(p)))
            out.push_back(p);
    return out;
}

// Never returns null, so callers dereference the result unchecked. The coroutines keep the shared
// pointer in a local, which holds their installer alive even if the source hands out another one
// meanwhile.
std::shared_ptr<PlatformInstaller> Programs::_installer() const {
    auto installer = installerSource ? installerSource() : nullptr;
    if (!installer)
        installer = std::make_shared<UnsupportedInstaller>();
    return installer;
}

bool Programs::_selfCapable(const std::shared_ptr<PlatformInstaller>& installer) const {
    return installer && installer->installsWindowsReleases() && canUpdateSelf && canUpdateSelf(*installer);
}

bool Programs::isWindows() const { return _installer()->installsWindowsReleases(); }

bool Programs::_supports(const PlatformInstaller& installer, const CatalogProduct& product) {
    return dynamic_cast<const UnsupportedInstaller*>(&installer) == nullptr && installer.supports(product);
}

bool Programs::supports(const CatalogProduct& product) const { return _supports(*_installer(), product); }

QCoro::Task<> Programs::init() {
    if (_initDone)
        co_return;
    // Set before the signal and the listener below, so a call of `init` made from either returns
    // at once.
    _initDone = true;
    try {
        _versionText = versionService ? versionService() : QString();
    } catch (...) {
        // A failing version service does not stop the start: the catalog is still followed and
        // scanned.
        _versionText.clear();
    }
    _hubVersion = SemVer::tryParse(_versionText);
    emit changed();
    if (_feed.listen)
        _feed.listen(this, [this] { _catalogCheck(); });
    // A catalog loaded before the listener was added may bring no further notification, so look
    // once by hand.
    _catalogCheck();
}

// Compares the pointers, not the contents: a notification with the same catalog object starts no
// new scan. Keeping the shared pointer also keeps the old object alive, so a new catalog cannot
// get its address and be mistaken for it.
void Programs::_catalogCheck() {
    auto catalog = _feed.current ? _feed.current() : nullptr;
    if (!catalog || catalog == _lastCatalog)
        return;
    _lastCatalog = std::move(catalog);
    // Not awaited: the task runs on and frees itself when done.
    auto running = scan();
    Q_UNUSED(running);
}

QCoro::Task<> Programs::scan() {
    // The local shared pointer keeps this catalog alive across the waits below, even when the feed
    // moves on to a newer one.
    const auto catalog = _feed.current ? _feed.current() : nullptr;
    if (!catalog)
        co_return;
    QPointer<Programs> self(this);
    const auto installer = _installer();
    for (const CatalogProduct& product : catalog->products) {
        // The hub has no row of its own. A program with a running job is left out because
        // `_rescan` reads its version when the job ends.
        if (product.id == hubId || _jobs.contains(product.id))
            continue;
        std::optional<InstalledInfo> info;
        if (_supports(*installer, product)) {
            try {
                info = co_await installer->installed(product);
            } catch (...) {
                // A failed lookup counts as not installed here, while `_rescan` keeps the earlier
                // value.
                info.reset();
            }
            if (!self)
                co_return;
        }
        _installedById[product.id] = info;
    }
    _scanned = true;
    emit changed();
}

// Runs after a job whatever its outcome, so the row shows what the installer finds and not what
// the job was meant to do. The product is taken by value because the coroutine needs its own copy
// across the wait.
QCoro::Task<> Programs::_rescan(CatalogProduct product) {
    QPointer<Programs> self(this);
    const auto installer = _installer();
    if (!_supports(*installer, product)) {
        _installedById[product.id] = std::nullopt;
    } else {
        try {
            auto info = co_await installer->installed(product);
            if (!self)
                co_return;
            _installedById[product.id] = info;
        } catch (...) {
            // A failed rescan keeps what was known.
        }
    }
    // `_endJob` sends no signal, so this one announces the end of the job too, even when the
    // lookup failed.
    if (self)
        emit self->changed();
}

std::vector<CatalogProduct> Programs::products() const {
    std::vector<CatalogProduct> out;
    if (const auto catalog = _feed.current ? _feed.current() : nullptr)
        for (const CatalogProduct& p : catalog->products)
            if (p.id != hubId)
                out.push_back(p);
    return out;
}

// A running job wins over a stored error, and an error over the version comparison. The installed
// info is filled in first, so busy and failed rows carry it as well. Installed 1.2.0 with 1.3.0 in
// the catalog gives `update`; 1.3.0 with 1.3.0 gives `latest`, and so does an installed program
// whose version is unknown.
RowState Programs::stateOf(const CatalogProduct& product) const {
    RowState state;
    if (const auto it = _installedById.constFind(product.id); it != _installedById.cend())
        state.installed = *it;
    if (const auto job = _jobs.value(product.id)) {
        state.phase = job->phase;
        state.received = job->received;
        state.total = job->total;
        state.step = job->step;
        state.removing = job->removing;
        return state;
    }
    if (const auto it = _errors.constFind(product.id); it != _errors.cend()) {
        state.phase = RowPhase::error;
        state.error = *it;
        return state;
    }
    const auto installer = _installer();
    const auto latest = latestVersion(product, installer->installsWindowsReleases());
    if (!_supports(*installer, product))
        state.phase = RowPhase::unavailable;
    else if (!state.installed)
        state.phase = RowPhase::notInstalled;
    else if (state.installed->version && latest && *state.installed->version < *latest)
        state.phase = RowPhase::update;
    else
        state.phase = RowPhase::latest;
    return state;
}

// A program with a running job or a stored error has another phase and is left out, even if a
// newer release exists. It comes back once the error is dismissed or a new job has cleared it.
std::vector<CatalogProduct> Programs::updates() const {
    std::vector<CatalogProduct> out;
    for (CatalogProduct& p : products())
        if (stateOf(p).phase == RowPhase::update)
            out.push_back(std::move(p));
    return out;
}

// The comparison is strict: a hub at 2.1.0 is offered 2.1.1 but not 2.1.0. Without a parsed hub
// version there is no offer.
std::optional<CatalogProduct> Programs::selfUpdate() const {
    if (!_selfCapable(_installer()))
        return std::nullopt;
    const auto catalog = _feed.current ? _feed.current() : nullptr;
    if (!catalog || !_hubVersion)
        return std::nullopt;
    for (const CatalogProduct& p : catalog->products)
        if (p.id == hubId && p.windows && *_hubVersion < p.windows->version)
            return p;
    return std::nullopt;
}

int Programs::updateCount() const {
    return int(updates().size()) + (selfUpdate() ? 1 : 0);
}

int Programs::supportedCount() const {
    const auto installer = _installer();
    int n = 0;
    for (const CatalogProduct& p : products())
        n += _supports(*installer, p) ? 1 : 0;
    return n;
}

// An entry in the map is not enough, since `scan` stores an empty value for programs that are
// absent. Going through the catalog's products leaves out entries of programs that are no longer
// listed.
int Programs::installedCount() const {
    int n = 0;
    for (const CatalogProduct& p : products()) {
        const auto it = _installedById.constFind(p.id);
        n += (it != _installedById.cend() && it->has_value()) ? 1 : 0;
    }
    return n;
}

// Callers check `_jobs` first, because `insert` would replace a running job. A new job clears the
// program's previous error.
std::shared_ptr<Programs::Job> Programs::_startJob(const QString& id, RowPhase phase, bool removing) {
    auto job = std::make_shared<Job>();
    job->phase = phase;
    job->removing = removing;
    _jobs.insert(id, job);
    _errors.remove(id);
    emit changed();
    return job;
}

void Programs::_endJob(const QString& id, const std::shared_ptr<Job>& job) {
    // Removes the entry only if it still belongs to this job, so a late end cannot drop a newer
    // one.
    if (_jobs.value(id) == job)
        _jobs.remove(id);
}

QCoro::Task<bool> Programs::install(CatalogProduct product, UpdateOptions options) {
    // While the hub updates itself nothing else starts: it exits for its installer.
    if (_jobs.contains(product.id) || _selfProgress.value())
        co_return false;
    // No `co_await` stands between the check above and this call, so on one thread two calls for
    // the same program cannot both pass.
    const auto job = _startJob(product.id, RowPhase::downloading, false);
    QPointer<Programs> self(this);
    const auto installer = _installer();
    // Kept for later because C++ forbids `co_await` inside a catch block, and the rescan has to be
    // awaited after a failure too.
    std::exception_ptr failure;
    // Named, not temporaries inside the co_await expression: g++ 12 mishandles those.
    InstallProgress onProgress = [self, job](qint64 received, qint64 total) {
        job->received = received;
        job->total = total;
        if (self)
            emit self->changed();
    };
    InstallStepCallback onStep = [self, job](InstallStep step) {
        job->step = step;
        // Any step but the download counts as installing, and `cancel` does nothing in that phase.
        job->phase = step == InstallStep::download ? RowPhase::downloading : RowPhase::installing;
        if (self)
            emit self->changed();
    };
    try {
        co_await installer->install(product, job->cancelSignal, onProgress, onStep);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // A failure after a cancel is no error: the row returns to its version state, and the
    // automatic update may try this release again.
    if (failure && !job->cancelled) {
        _errors.insert(product.id, installErrorText(failure));
        if (options.automatic)
            _failedAuto.insert(productKey(product));
    }
    // Must come before the rescan: `stateOf` would otherwise still report the job when `_rescan`
    // sends its signal.
    _endJob(product.id, job);
    co_await _rescan(product);
    co_return !failure;
}

QCoro::Task<> Programs::uninstall(CatalogProduct product) {
    if (_jobs.contains(product.id) || _selfProgress.value())
        co_return;
    // The installing phase also puts a removal out of reach of `cancel`; `removing` tells the two
    // kinds of job apart.
    const auto job = _startJob(product.id, RowPhase::installing, true);
    QPointer<Programs> self(this);
    const auto installer = _installer();
    std::exception_ptr failure;
    try {
        co_await installer->uninstall(product);
    } catch (...) {
        failure = std::current_exception();
    }
    // The job ends and the version is read again even after a failure. The failure goes to the
    // caller afterwards and leaves nothing in `_errors`.
    if (self) {
        _endJob(product.id, job);
        co_await _rescan(product);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> Programs::launch(CatalogProduct product) {
    const auto installer = _installer();
    co_await installer->launch(std::move(product));
}

void Programs::cancel(const CatalogProduct& product) {
    const auto job = _jobs.value(product.id);
    if (!job || job->phase != RowPhase::downloading || job->cancelled)
        return;
    // No notification: the row changes when the download stops and the job ends.
    job->cancelled = true;
    // The flag is already set here, as the signal may resume the install at once, and `install`
    // reads the flag to tell a cancel from a failure.
    job->cancelSignal->cancel();
}

void Programs::dismissError(const CatalogProduct& product) {
    if (_errors.remove(product.id) > 0)
        emit changed();
}

QCoro::Task<> Programs::updateAll() {
    QPointer<Programs> self(this);
    // Taken once, so a program that fails is not tried again in this run. Installs go one after
    // another, and a failure does not stop the rest.
    const auto pending = updates();
    for (const CatalogProduct& product : pending) {
        co_await install(product);
        if (!self)
            co_return;
    }
    if (selfUpdate() && _jobs.isEmpty())
        co_await runSelfUpdate();
}

QCoro::Task<> Programs::runSelfUpdate(UpdateOptions options) {
    const auto hub = selfUpdate();
    const auto installer = _installer();
    // The hub goes last: never while another job still runs.
    if (!hub || !_selfCapable(installer) || _selfProgress.value() || !_jobs.isEmpty())
        co_return;
    QPointer<Programs> self(this);
    _selfError.reset();
    // From here on `install` and `uninstall` refuse to start, since both test this value.
    _selfProgress.set(RowState{.phase = RowPhase::downloading});
    emit changed();
    std::exception_ptr failure;
    // Progress goes through `_selfProgress`, which has a signal of its own, and not through the
    // controller's `changed`.
    InstallProgress onProgress = [self](qint64 received, qint64 total) {
        if (self)
            self->_selfProgress.set(RowState{
                .phase = RowPhase::downloading, .received = received, .total = total, .step = InstallStep::download});
    };
    InstallStepCallback onStep = [self](InstallStep step) {
        if (!self)
            return;
        // The byte counts are carried over, so after 40 of 40 bytes the step to installing still
        // shows 40 of 40 and not 0 of 0.
        const auto& previous = self->_selfProgress.value();
        self->_selfProgress.set(RowState{
            .phase = step == InstallStep::download ? RowPhase::downloading : RowPhase::installing,
            .received = previous ? previous->received : 0,
            .total = previous ? previous->total : 0,
            .step = step});
    };
    try {
        co_await installer->installSelf(*hub, onProgress, onStep);
        // The hub's installer runs now; the exit routine ends this process.
        if (const auto exitForUpdate = onExitForUpdate)
            co_await exitForUpdate();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _selfError = installErrorText(failure);
        if (options.automatic)
            _failedAuto.insert(productKey(*hub));
    }
    // If the process is still running at this point, clearing the value lets other jobs start
    // again.
    _selfProgress.set(std::nullopt);
    emit changed();
}

// The result counts finished program installs; the hub's own update is not included.
QCoro::Task<int> Programs::autoUpdate(bool includeSelf) {
    QPointer<Programs> self(this);
    int updated = 0;
    for (const CatalogProduct& product : autoCandidates(updates(), _failedAuto)) {
        if (co_await install(product, {.automatic = true}))
            ++updated;
        if (!self)
            co_return updated;
    }
    if (includeSelf) {
        const auto hub = selfUpdate();
        // The hub has to pass the same tests as the candidates above. `hub->windows` can be read
        // directly because `selfUpdate` returns only a product with a Windows release.
        if (hub && !hub->windows->admin && !_failedAuto.contains(productKey(*hub)) && _jobs.isEmpty())
            co_await runSelfUpdate({.automatic = true});
    }
    co_return updated;
}

} // namespace orvik
