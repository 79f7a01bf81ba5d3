/*
 * Coroutines behind the Apps screen's buttons: each starts an operation on Programs, waits for it
 * and then shows a toast if there is something to tell. Parameters are taken by value, so the
 * coroutine keeps its own copies across a wait. The page or Programs may be destroyed during any
 * co_await, which is why the QPointers are tested again before they are used afterwards.
 */
#include "features/programs/apps_flows.h"

#include "core/l10n/l10n.h"
#include "core/ui/ov_dialog.h"
#include "core/ui/ov_toast.h"
#include "features/programs/install_error_text.h"
#include "features/programs/programs.h"

#include <exception>

namespace orvik {
namespace {

QCoro::Task<> launchIgnoringFailure(QPointer<Programs> programs, CatalogProduct product) {
    if (!programs)
        co_return;
    try {
        co_await programs->launch(std::move(product));
    } catch (...) {
        // The toast's "Open" is a shortcut; the row's own "Open" reports failures.
    }
}

} // namespace

// A QCoro task starts running as soon as it is created, so nothing has to be started here;
// dropping the handle does not cancel it.
void startFlow(QCoro::Task<> task) { Q_UNUSED(task); }

QCoro::Task<> runInstallFlow(QPointer<QWidget> context, QPointer<Programs> programs, CatalogProduct product) {
    if (!programs)
        co_return;
    const bool installed = co_await programs->install(product);
    // The install has run its course either way; a page that has gone only costs the toast.
    if (!installed || !context)
        co_return;
    QPointer<Programs> owner = programs;
    // The button may be pressed long after this coroutine has ended, so the action captures its
    // own product and a guarded pointer, which launchIgnoringFailure tests first.
    showOvToast(context, product.name + orvik::tr(" установлена", " is installed"),
                OvToastAction{orvik::tr("Открыть", "Open"), [owner, product] { startFlow(launchIgnoringFailure(owner, product)); }});
}

QCoro::Task<> runLaunchFlow(QPointer<QWidget> context, QPointer<Programs> programs, CatalogProduct product) {
    if (!programs)
        co_return;
    std::exception_ptr failure;
    try {
        co_await programs->launch(product);
    } catch (...) {
        // Keeps the exception alive past the handler, so the toast can be made after it.
        failure = std::current_exception();
    }
    if (failure && context)
        showOvToast(context, installErrorText(failure), std::nullopt, true);
}

QCoro::Task<> runRemoveFlow(QPointer<QWidget> context, QPointer<Programs> programs, CatalogProduct product) {
    // Unlike install and launch, this flow needs the widget from the start, because the
    // confirmation is shown in it.
    if (!programs || !context)
        co_return;
    const QString message =
        programs->isWindows()
            ? orvik::tr("Программа будет удалена с этого компьютера. Её всегда можно установить снова.",
                 "The app will be removed from this computer. You can always install it again.")
            : orvik::tr("Android попросит подтвердить удаление. Программу всегда можно установить снова.",
                 "Android will ask you to confirm. You can always install the app again.");
    const bool confirmed = co_await showOvConfirm(context, orvik::tr("Удалить ", "Remove ") + product.name + QLatin1Char('?'),
                                                  message, orvik::tr("Удалить", "Remove"), true);
    // The dialog can stay open for any length of time, so Programs is tested again. The widget is
    // not: once confirmed, the removal goes ahead even if the page has gone.
    if (!confirmed || !programs)
        co_return;
    std::exception_ptr failure;
    try {
        co_await programs->uninstall(product);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && context)
        showOvToast(context, installErrorText(failure), std::nullopt, true);
}

QCoro::Task<> runUpdatePress(QPointer<QWidget> block, QPointer<Programs> programs, UpdatePress press,
                             CatalogProduct product) {
    if (!programs)
        co_return;
    // Only the single press uses product; the other two ignore it.
    switch (press) {
    case UpdatePress::single: co_await runInstallFlow(block, programs, product); break;
    case UpdatePress::hub: co_await programs->runSelfUpdate(); break;
    case UpdatePress::all: co_await programs->updateAll(); break;
    }
    // selfError is looked at after all three kinds of press. The block may still exist but be
    // hidden, and then no toast appears.
    if (programs && block && block->isVisible() && programs->selfError())
        showOvToast(block, *programs->selfError(), std::nullopt, true);
}

} // namespace orvik
