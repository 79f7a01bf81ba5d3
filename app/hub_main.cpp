#include "app/hub_main.h"

#include "app/main_window.h"
#include "core/l10n/app_settings.h"
#include "core/system/app_paths.h"
#include "core/theme/theme.h"

namespace orvik {

bool minimizedFlag(const QStringList& args) { return args.contains(QStringLiteral("--minimized")); }

QCoro::Task<> hubMain(QStringList args, HostHooks hooks) {
    // 1. The toolkit is up: the entry created the application object before calling us.
    // 2. Data directory.
    co_await AppPaths::init();
    // 3. Settings, before the first text is produced.
    AppSettings::instance().load();
    // 6. Minimized flag, read only by the show step below.
    const bool minimized = minimizedFlag(args);
    // The theme with its embedded fonts, before the first widget is made (the root view
    // of step 13 rebuilds it on every settings change).
    applyOrvikTheme();
    // 7-8. The main window with its options; shown and focused unless minimized.
    MainWindow& window = MainWindow::instance();
    window.applyOptions(WindowOptions{});
    if (hooks.windowCreated)
        hooks.windowCreated(reinterpret_cast<void*>(window.winId()));
    if (!minimized) {
        window.show();
        window.raise();
        window.activateWindow();
    }
    co_return;
}

} // namespace orvik
