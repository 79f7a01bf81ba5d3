#include "app/hub_main.h"

#include "app/hub_app.h"
#include "app/main_window.h"
#include "app/root_view.h"
#include "core/admin/owner_login.h"
#include "core/admin/owner_session.h"
#include "core/catalog/catalog_service.h"
#include "core/install/system_installer.h"
#include "core/l10n/app_settings.h"
#include "core/status/status_controller.h"
#include "core/system/app_paths.h"
#include "core/theme/theme.h"
#include "core/ui/obsidian_background.h"
#include "features/background/hub_background.h"
#include "features/background/single_instance.h"
#include "features/programs/programs.h"

#ifdef ORVIK_DEV
#include "app/hub_tour.h"
#endif

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace orvik {

bool minimizedFlag(const QStringList& args) { return args.contains(QStringLiteral("--minimized")); }

namespace {

#ifdef ORVIK_DEV
QCoro::Task<> tourThenExit(MainWindow* window, HubApp* app, TourOptions options) {
    const int code = co_await runTour(window, app, std::move(options));
    QCoreApplication::exit(code);
}
#endif

} // namespace

QCoro::Task<> hubMain(QStringList args, HostHooks hooks) {
#ifdef ORVIK_DEV
    // The screen tour runs in a data directory of its own.
    const auto tour = tourFromEnvironment();
    if (tour) {
        useTemporaryDataDir();
        // The tour's stderr carries its own one line only, not the toolkit's chatter.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
    }
#endif
    // 1. The toolkit is up: the entry created the application object before calling us.
    // 2. Data directory.
    co_await AppPaths::init();
    // One hub per data directory: a second start hands its arguments over and ends here.
    if (!claimSingleHub(AppPaths::dataDir(), args))
        co_return;
    // 3. Settings, before the first text is produced.
    AppSettings::instance().load();
    // 4. Owner session.
    OwnerSession::instance().load();
    // 5. The installer: a WindowsInstaller on Windows; elsewhere UnsupportedInstaller stays.
    PlatformInstaller::setCurrent(makeSystemInstaller());
    // 6. Minimized flag, read only by the show step below.
    bool minimized = minimizedFlag(args);
#ifdef ORVIK_DEV
    if (tour)
        minimized = false;
#endif
    const WindowOptions options;
    if (!minimized) {
        // The window's background is painted on a worker meanwhile, for its first frame.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            ObsidianBackground::prepareLayer(options.size.expandedTo(options.minimumSize), screen->devicePixelRatio());
        // The theme with its embedded fonts, before the first widget is shown; a start in
        // the tray leaves it to the first show (or the tray menu's first opening).
        ensureOrvikTheme();
    }
    // 7-8. The main window with its options; shown and focused unless minimized.
    MainWindow& window = MainWindow::instance();
    window.applyOptions(options);
    if (hooks.windowCreated)
        hooks.windowCreated(reinterpret_cast<void*>(window.winId()));
    if (!minimized) {
        window.show();
        window.raise();
        window.activateWindow();
    }
    // 9. The last verified catalog on disk, before the programs controller starts.
    co_await CatalogService::instance().loadCache();
    // 10. The programs controller: the hub's own version, rows from the cached catalog.
    co_await Programs::instance().init();
    StatusController::instance().hubVersion = [] { return Programs::instance().versionText(); };
    // The browser sign-in ends with the hub's window in front again.
    OwnerLogin::defaultBringToFront() = [] {
        MainWindow& w = MainWindow::instance();
        if (w.isMinimized())
            w.showNormal();
        w.show();
        w.raise();
        w.activateWindow();
    };
    // The root view: the theme's background, the shell and the pages.
    // Built only while the window is shown: a start in the tray creates no page.
    keepRootViewWhileShown(window, [] {
        ensureOrvikTheme();
        return new HubApp();
    });
    // A shown start paints its window first; the tray, the notifications and the network
    // come a frame later.
    if (window.isVisible() && window.content())
        co_await widgetPainted(window.content(), 1000);
    // 11. The background: tray, notifications, close to the tray, check timer, status watch.
    co_await HubBackground::instance().init(&window);
    // 12. A fresh catalog in the background; its end reaches the service's listeners.
    CatalogService::instance().refresh();
#ifdef ORVIK_DEV
    if (tour)
        tourThenExit(&window, static_cast<HubApp*>(window.content()), *tour);
#endif
    co_return;
}

} // namespace orvik
