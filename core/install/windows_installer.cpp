/*
 * Installs, starts and removes Inno Setup programs, looking up the registry entry afresh on each
 * call instead of caching it. An install downloads the file, verifies it under a hold, runs it and
 * then deletes it; the hold must outlast the start and be dropped before the delete. A self-update
 * shares the download and verification but leaves the file in place, because its installer is
 * still running. Removal runs the registered uninstaller and then polls the registry until the
 * entry disappears.
 */
#include "core/install/windows_installer.h"

#include "core/catalog/catalog.h"
#include "core/install/inno.h"
#include "core/l10n/l10n.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace orvik {

namespace {

const QStringList silentSwitches{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                 QStringLiteral("/NORESTART")};

// A per-user install with restart gives the three silent switches, then /CLOSEAPPLICATIONS,
// /RESTARTAPPLICATIONS and /CURRENTUSER; an admin install leaves out the last.
QStringList installSwitches(bool admin, bool restartApplications) {
    QStringList args = silentSwitches;
    args << QStringLiteral("/CLOSEAPPLICATIONS");
    if (restartApplications) args << QStringLiteral("/RESTARTAPPLICATIONS");
    if (!admin) args << QStringLiteral("/CURRENTUSER");
    return args;
}

InstallRefused notForWindows() {
    return InstallRefused(orvik::tr("Программа не для Windows", "Not a Windows app"));
}

// The callback is optional, and calling an empty std::function would throw std::bad_function_call.
void report(const InstallStepCallback& onStep, InstallStep step) {
    if (onStep) onStep(step);
}

// Polls until the key no longer opens, or the limit passes (the rescan then shows what is
// left). Takes everything by value: it outlives nothing it does not own.
QCoro::Task<> waitUntilGone(std::shared_ptr<const Win32Registry> registry, RegHive hive, QString keyPath,
                            std::chrono::milliseconds poll, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            // No value names are requested, because only whether the key opens matters here.
            if (!registry->read(hive, keyPath, QStringList())) co_return;
        } catch (...) {
            co_return; // the registry cannot tell: stop waiting
        }
        // Checked after the read, so the key is looked at once even with a zero limit. With 500 ms
        // and 60 s that makes about 120 reads at most, and running out of time is not an error.
        if (clock.elapsed() >= limit.count()) co_return;
        co_await QCoro::sleepFor(poll);
    }
}

} // namespace

// An empty file test falls back to the default one, so _fileExists can always be called.
WindowsInstaller::WindowsInstaller(std::shared_ptr<const Win32Registry> registry,
                                   std::shared_ptr<SystemProcessLauncher> launcher, InstallerDownload download,
                                   FileExists fileExists)
    : _registry(std::move(registry)), _launcher(std::move(launcher)), _download(std::move(download)),
      _fileExists(fileExists ? std::move(fileExists) : FileExists(defaultFileExists)) {}

bool WindowsInstaller::defaultFileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

void WindowsInstaller::setUninstallWait(std::chrono::milliseconds interval, std::chrono::milliseconds limit) {
    _uninstallPoll = interval;
    _uninstallLimit = limit;
}

bool WindowsInstaller::supports(const CatalogProduct& product) const { return product.windows.has_value(); }

// A result with an empty version still means installed: the entry was found but its version could
// not be read. Only a missing entry, or a product without a Windows release, gives none.
QCoro::Task<std::optional<InstalledInfo>> WindowsInstaller::installed(CatalogProduct product) {
    if (!product.windows) co_return std::nullopt;
    const auto entry = Inno::find(*_registry, product.windows->appId);
    if (!entry) co_return std::nullopt;
    co_return InstalledInfo{entry->version};
}

// Shared first half of both install paths. The caller must have checked product.windows, which is
// dereferenced here, and must keep product and onStep alive until the task ends, since both are
// references. Each step is reported before its work begins, so "install" is announced just before
// the caller starts the process.
QCoro::Task<WindowsInstaller::Fetched> WindowsInstaller::_fetch(const CatalogProduct& product, InstallCancel cancel,
                                                                InstallProgress onProgress,
                                                                const InstallStepCallback& onStep) {
    report(onStep, InstallStep::download);
    // Size and digest are verified inside the download, and again through the hold that
    // keeps the file as it is until the installer has started: what runs is what was checked.
    const ReleaseFile release = product.windows->installer;
    QString file = co_await _download(release, std::move(onProgress), std::move(cancel));
    report(onStep, InstallStep::verify);
    std::shared_ptr<InstallerHold> hold;
    try {
        auto checking = InstallerHold::verify(file, release.size, release.sha256);
        hold = co_await std::move(checking);
    } catch (...) {
        // Nobody receives the path when this throws, so the rejected file has to be deleted here.
        QFile::remove(file); // not the catalog's file any more
        throw;
    }
    report(onStep, InstallStep::install);
    co_return Fetched{file, std::move(hold)};
}

QCoro::Task<> WindowsInstaller::install(CatalogProduct product, InstallCancel cancel, InstallProgress onProgress,
                                        InstallStepCallback onStep) {
    if (!product.windows) throw notForWindows();
    Fetched fetched = co_await _fetch(product, std::move(cancel), std::move(onProgress), onStep);
    const QString file = fetched.path;
    const bool admin = product.windows->admin;
    // Applications are not restarted here; only the self-update asks for that.
    const QStringList args = installSwitches(admin, false);
    try {
        // Plain statements around co_await: g++ 12 mishandles co_await in ?: and temporaries.
        qint64 result = 0;
        if (admin)
            result = co_await _launcher->runElevated(file, args);
        else
            result = co_await _launcher->run(file, args);
        // The process has ended by now, so the hold has done its work.
        fetched.hold.reset(); // before the delete, which the hold denies
        // Inside the try, so a non-zero exit or a declined prompt also takes the cleanup path:
        // exit code 5 deletes the file and reaches the caller as InstallFailed.
        checkProcessResult(result);
    } catch (...) {
        // Needed again for exceptions raised while starting, when the reset above was never
        // reached; resetting twice is harmless.
        fetched.hold.reset();
        QFile::remove(file); // a failure to delete is ignored
        throw;
    }
    QFile::remove(file);
    report(onStep, InstallStep::done);
}

QCoro::Task<> WindowsInstaller::installSelf(CatalogProduct product, InstallProgress onProgress,
                                            InstallStepCallback onStep) {
    if (!product.windows) throw notForWindows();
    // The null signal means a self-update cannot be cancelled once begun.
    Fetched fetched = co_await _fetch(product, nullptr, std::move(onProgress), onStep);
    const QString file = fetched.path;
    const bool admin = product.windows->admin;
    // The file stays: the hub exits and the installer replaces and restarts it.
    const QStringList args = installSwitches(admin, true);
    StartOptions options;
    options.elevated = admin;
    co_await _launcher->start(file, args, options);
    // Released only after start() has completed, so the file stays held while an administrator
    // prompt is open. No "done" step is reported, because the installer is still working.
    fetched.hold.reset();
}

QCoro::Task<> WindowsInstaller::launch(CatalogProduct product) {
    if (!product.windows) throw notForWindows();
    const auto entry = Inno::find(*_registry, product.windows->appId);
    // A missing entry is passed on as a missing location, so "not installed" and "file gone" both
    // end in the refusal below.
    const auto path = Inno::launchPath(entry ? entry->location : std::nullopt, product.windows->exe);
    if (!path || !_fileExists(*path))
        throw InstallRefused(
            orvik::tr("Не нашли программу в папке установки", "The app was not found in its install folder"));
    StartOptions options;
    options.workingDirectory = *path;
    // Cuts at the last backslash to leave the program's folder: C:\Apps\Tool\tool.exe gives
    // C:\Apps\Tool. The separator is a backslash under Wine too, as these are registry paths.
    options.workingDirectory.truncate(options.workingDirectory.lastIndexOf(QLatin1Char('\\')));
    const QString exe = *path;
    const QStringList noArguments;
    co_await _launcher->start(exe, noArguments, options);
}

QCoro::Task<> WindowsInstaller::uninstall(CatalogProduct product) {
    // A product without a Windows release gets the same refusal as one that has no entry.
    const auto entry = product.windows ? Inno::find(*_registry, product.windows->appId) : std::nullopt;
    if (!entry) throw InstallRefused(orvik::tr("Программа не установлена", "The app is not installed"));
    // The command comes from the registry, so it is run only if it passes this check against the
    // install location and the file exists.
    const auto uninstaller = Inno::safeUninstaller(entry->uninstallString, entry->location);
    if (!uninstaller || !_fileExists(*uninstaller))
        throw InstallRefused(orvik::tr("Путь удаления не прошёл проверку, удалите программу через параметры Windows",
                                       "The uninstall path failed the check, remove the app in Windows Settings"));
    const QString program = *uninstaller;
    const QStringList args = silentSwitches;
    // Copied along with the registry pointer and the wait settings, so that the wait after the
    // process ends needs nothing from this object.
    const RegHive hive = entry->hive;
    const QString keyPath = entry->keyPath;
    auto registry = _registry;
    const auto poll = _uninstallPoll;
    const auto limit = _uninstallLimit;
    qint64 result = 0;
    // Elevation follows where the entry was found, not the catalog's admin flag: a machine-wide
    // install needs administrator rights to remove, a per-user one does not.
    if (hive == RegHive::localMachine)
        result = co_await _launcher->runElevated(program, args);
    else
        result = co_await _launcher->run(program, args);
    // A failed or declined uninstall throws here and skips the wait, since its entry may never go
    // away.
    checkProcessResult(result);
    // Inno's uninstaller exits while its copy in the temp folder is still removing.
    co_await waitUntilGone(std::move(registry), hive, keyPath, poll, limit);
}

} // namespace orvik
