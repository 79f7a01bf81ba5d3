/*
 * Keeps the one installer the whole process uses, and builds the errors an install can end in. The
 * slot starts with a fallback, so current() works before start-up has chosen anything;
 * setCurrent() swaps the object for both accessors at once. The fallback reports nothing as
 * installed and fails each action with UnsupportedError. Failure texts are derived from the
 * numeric process result, using the same classification that decides which error is thrown.
 */
#include "core/install/platform_installer.h"

#include "core/catalog/catalog.h"
#include "core/l10n/l10n.h"
#include "platform/win32/launch_rules.h"

namespace orvik {

namespace {

// A function-local static is built on first use, so the slot does not depend on the initialisation
// order of other globals.
std::shared_ptr<PlatformInstaller>& currentSlot() {
    static std::shared_ptr<PlatformInstaller> slot = std::make_shared<UnsupportedInstaller>();
    return slot;
}

// Results that mean "never ran" are negative and are shown with the sign flipped: -5 reads "code
// 5", while an exit code of 3 stays 3.
QString failedText(qint64 code) {
    const auto outcome = win32::classifyProcessResult(code);
    if (outcome == win32::ProcessOutcome::notStarted || outcome == win32::ProcessOutcome::declined) {
        const QString n = QString::number(-code);
        return orvik::tr(QStringLiteral("Не удалось запустить установщик (код %1)").arg(n),
                         QStringLiteral("Could not start the installer (code %1)").arg(n));
    }
    return orvik::tr(QStringLiteral("Установка не удалась (код %1)").arg(code),
                     QStringLiteral("Installation failed (code %1)").arg(code));
}

} // namespace

InstallCancelled::InstallCancelled()
    : HubError(orvik::tr("Вы отменили запрос прав администратора", "You declined the administrator prompt")) {}

InstallFailed::InstallFailed(qint64 code) : HubError(failedText(code)), _code(code) {}

InstallFailed::InstallFailed(qint64 code, int signal)
    : HubError(orvik::tr(QStringLiteral("Установщик завершился аварийно (сигнал %1)").arg(signal),
                         QStringLiteral("The installer crashed (signal %1)").arg(signal))),
      _code(code), _signal(signal) {}

// Follows the shell convention of 128 plus the signal, so signal 9 gives code 137; the code stays
// non-negative and signal() tells the crash apart.
InstallFailed InstallFailed::crashed(int signal) { return InstallFailed(128 + qint64(signal), signal); }

PlatformInstaller::~PlatformInstaller() = default;

// The reference lasts only while the slot or a currentShared() copy owns the object; hold the
// shared pointer across a co_await.
PlatformInstaller& PlatformInstaller::current() { return *currentSlot(); }

std::shared_ptr<PlatformInstaller> PlatformInstaller::currentShared() { return currentSlot(); }

void PlatformInstaller::setCurrent(std::shared_ptr<PlatformInstaller> installer) {
    // Null puts the fallback back, which keeps the dereference in current() valid.
    currentSlot() = installer ? std::move(installer) : std::make_shared<UnsupportedInstaller>();
}

bool UnsupportedInstaller::supports(const CatalogProduct& product) const { return product.windows.has_value(); }

QCoro::Task<std::optional<InstalledInfo>> UnsupportedInstaller::installed(CatalogProduct) { co_return std::nullopt; }

QCoro::Task<> UnsupportedInstaller::install(CatalogProduct, InstallCancel, InstallProgress, InstallStepCallback) {
    throw UnsupportedError(QStringLiteral("Установка пока не реализована"));
    // Unreachable, but it makes this function a coroutine: the exception is then stored in the
    // task and raised when it is awaited, not at the call.
    co_return;
}

QCoro::Task<> UnsupportedInstaller::installSelf(CatalogProduct, InstallProgress, InstallStepCallback) {
    throw UnsupportedError(QStringLiteral("Установка пока не реализована"));
    co_return;
}

QCoro::Task<> UnsupportedInstaller::launch(CatalogProduct) {
    throw UnsupportedError(QStringLiteral("Запуск пока не реализован"));
    co_return;
}

QCoro::Task<> UnsupportedInstaller::uninstall(CatalogProduct) {
    throw UnsupportedError(QStringLiteral("Удаление пока не реализовано"));
    co_return;
}

} // namespace orvik
