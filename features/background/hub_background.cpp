/*
 * Runs the hub's tray icon, notifications and periodic catalog check on top of one window that is
 * hidden rather than closed. Setup happens once in init, in a fixed order, and every later action
 * starts from a signal, a timer or a click. A finished catalog check leads to a program scan, an
 * optional automatic update and at most one summary notification. Menu content is rebuilt from the
 * update count, the locale and the status line, which are remembered so that unchanged signals
 * cost nothing. Callers wanting to end the program go through exitApp, since a plain close request
 * is intercepted.
 */
#include "features/background/hub_background.h"

#include "core/catalog/catalog_service.h"
#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/status/status_watch.h"
#include "core/system/app_paths.h"
#include "core/theme/theme.h"
#include "features/background/ico_icon.h"
#include "features/programs/programs.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QSaveFile>
#include <QSystemTrayIcon>
#include <QWindow>

#include <algorithm>

// The tray icon lives in the module's embedded assets (built with the theme).
static void initOrvikAssets() { Q_INIT_RESOURCE(assets); }

namespace orvik {

BackgroundCatalog BackgroundCatalog::of(CatalogService& service) {
    // The lambdas hold the service by reference, so it must outlive the returned object. The
    // listener connection is tied to the context object and ends when that object is destroyed.
    return BackgroundCatalog{[&service] { return service.loading(); }, [&service] { service.refresh(); },
                             [&service](QObject* context, std::function<void()> onChange) {
                                 QObject::connect(&service, &CatalogService::changed, context, std::move(onChange));
                             }};
}

HubBackground& HubBackground::instance() {
    // Built on the first call and not deleted here, so the destructor does not run for this
    // instance at process end; exitApp therefore removes the tray icon itself.
    static HubBackground* background = [] {
        Services s;
        s.programs = &Programs::instance();
        s.catalog = BackgroundCatalog::of(CatalogService::instance());
        s.watch = &StatusWatch::instance();
        s.notifier = [] {
            QString icon;
            try {
                // The notification server wants an image it can read; PNG is what all of them
                // do. The tray icon's largest image is one, written only when it changed.
                const QString path = AppPaths::join(AppPaths::dataDir(), QStringLiteral("notify-icon.png"));
                QFile asset(QStringLiteral(":/assets/tray.ico"));
                const auto images = asset.open(QIODevice::ReadOnly) ? icoPngImages(asset.readAll()) : std::vector<IcoPng>{};
                if (!images.empty()) {
                    const auto largest = std::max_element(images.begin(), images.end(),
                                                          [](const IcoPng& a, const IcoPng& b) { return a.width < b.width; });
                    QFile existing(path);
                    // A byte-for-byte comparison decides whether the file on disk can stay. The
                    // handle is closed before the save below, because Windows refuses to replace a
                    // file that is still open.
                    const bool current = existing.open(QIODevice::ReadOnly) && existing.readAll() == largest->png;
                    existing.close();
                    QSaveFile out(path);
                    // The path is handed on only when the file is known to hold the full image:
                    // unchanged, or completely written and committed. In every other case the icon
                    // stays empty and the notifier is still created.
                    if (current || (out.open(QIODevice::WriteOnly) && out.write(largest->png) == largest->png.size() &&
                                    out.commit()))
                        icon = path;
                }
            } catch (...) {
            }
            return makeSystemNotifier(icon);
        };
        s.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        s.exitProcess = [](int code) { QCoreApplication::exit(code); };
        return new HubBackground(std::move(s));
    }();
    return *background;
}

HubBackground::HubBackground(Services services, QObject* parent) : QObject(parent), _s(std::move(services)) {
    // A static initialised through the comma operator registers the resources once per process,
    // however many instances are built. It must happen before a ":/assets" path is opened.
    static const bool assets = (initOrvikAssets(), true);
    Q_UNUSED(assets);
}

HubBackground::~HubBackground() {
    // The tray is deleted here, before the members are destroyed, because it points at the menu
    // held by _menu and does not own it.
    if (_window)
        _window->removeEventFilter(this);
    delete _tray;
}

// An exception ends the action at the point where it was thrown, and the caller carries on. Steps
// that must not be skipped together therefore need a guard each.
void HubBackground::_guard(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
    }
}

// There is no co_await in the body, so the whole setup has run by the time the call returns. The
// window is held through a QPointer and may be null; the steps that need it are then skipped.
QCoro::Task<> HubBackground::init(QWidget* window) {
    // 1.
    if (_started)
        co_return;
    // Set before the steps run, so a nested call returns at once and secondStart shows the window
    // directly instead of storing the request.
    _started = true;
    _window = window;
    // 2.
    if (_s.programs)
        _s.programs->onExitForUpdate = [this]() -> QCoro::Task<> { return exitApp(); };
    // 3.
    _guard([this] { _initNotifications(); });
    // 4.
    _guard([this] { _initTray(); });
    // 5. From now on a close request of the window hides it (or minimises it without a tray).
    _guard([this] {
        if (_window)
            _window->installEventFilter(this);
    });
    // Honours a second start that arrived before init. It waits until the close filter is
    // installed, so the window is not shown without it.
    if (_pendingShow)
        showWindow();
    // 6.
    if (_s.catalog.listen)
        _s.catalog.listen(this, [this] { _onCatalog(); });
    if (_s.programs)
        connect(_s.programs, &Programs::changed, this, [this] { _refreshMenu(); });
    connect(&AppSettings::instance(), &AppSettings::changed, this, [this] { _onSettings(); });
    // Called directly because no change signal has come yet: this first call creates the check
    // timer.
    _onSettings();
    // 7.
    if (_s.watch) {
        // The watch is a separate object that may outlive this one, so its callback checks a
        // QPointer instead of relying on this.
        _s.watch->onNotify = [self = QPointer<HubBackground>(this)](const QString& title, const QString& body) {
            if (self)
                self->_notify(title, body);
        };
        connect(_s.watch, &StatusWatch::changed, this, [this] { _refreshMenu(); });
        _s.watch->start();
    }
    // 8.
    _lastLoading = _s.catalog.loading && _s.catalog.loading();
    co_return;
}

void HubBackground::_initNotifications() {
    if (!_s.notifier)
        return;
    _plugin = _s.notifier();
    if (!_plugin)
        return;
    const QPointer<HubBackground> self(this);
    // Whatever the notification was about, a click opens the Apps tab.
    const bool ready = _plugin->init([self] {
        if (self)
            self->showWindow(HubTab::programs);
    });
    _notifyReady = ready;
}

// Returns the copy's path, the asset's own path if the copy fails, or an empty string if the asset
// cannot be opened or something throws. An empty asset is not written, so it cannot replace an
// earlier good copy.
QString HubBackground::_trayIconPath() {
    // A copy in the data directory: tray hosts that read icon files get a stable path.
    try {
        QFile asset(_s.trayIconAsset);
        if (asset.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = asset.readAll();
            const QString path = AppPaths::join(AppPaths::dataDir(), QStringLiteral("tray.ico"));
            QSaveFile out(path);
            if (!bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
                return path;
            // The data directory refused the copy: the asset itself still serves.
            return _s.trayIconAsset;
        }
    } catch (...) {
    }
    return {};
}

void HubBackground::_initTray() {
    if (!_s.trayAvailable || !_s.trayAvailable())
        return;
    _tray = new QSystemTrayIcon(this);
    const QString icon = _trayIconPath();
    if (!icon.isEmpty())
        _tray->setIcon(iconFromIco(icon));
    _tooltip = QStringLiteral("Orvik Hub");
    _tray->setToolTip(_tooltip);
    _menu = std::make_unique<QMenu>();
    _menu->setObjectName(QStringLiteral("trayMenu"));
    _tray->setContextMenu(_menu.get());
    // Where the toolkit draws the menu itself, it wears the theme even before the window
    // was ever shown.
    connect(_menu.get(), &QMenu::aboutToShow, this, [] { ensureOrvikTheme(); });
    connect(_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A left click shows the window on the tab it had; the context menu is the tray's own.
        if (reason == QSystemTrayIcon::Trigger)
            showWindow();
    });
    _tray->show();
    // Set once the icon is shown but before the menu is filled: an exception earlier leaves the
    // flag false, so closing the window minimises it, while one in _buildMenu still leaves a
    // usable tray.
    _trayReady = true;
    _buildMenu();
}

// Stores the count, locale and line it was built from, which _refreshMenu compares later. With 3
// updates the English item reads "Check for updates (3)" and the tooltip "Orvik Hub: 3 updates";
// with 0 both lose the number.
void HubBackground::_buildMenu() {
    if (!_menu || !_tray)
        return;
    const int n = _s.programs ? _s.programs->updateCount() : 0;
    const QString line = _s.watch ? _s.watch->trayLine() : QString();
    _menuCount = n;
    _menuLocale = AppSettings::instance().locale();
    _menuLine = line;

    struct Item {
        QString key;
        QString label; // empty: a separator
    };
    std::vector<Item> items;
    if (!line.isEmpty()) {
        items.push_back({QStringLiteral("status"), line});
        items.push_back({});
    }
    items.push_back({QStringLiteral("open"), orvik::tr("Открыть Orvik Hub", "Open Orvik Hub")});
    items.push_back({QStringLiteral("check"), n >= 1 ? orvik::tr("Проверить обновления (", "Check for updates (") +
                                                            QString::number(n) + QStringLiteral(")")
                                                      : orvik::tr("Проверить обновления", "Check for updates")});
    items.push_back({QStringLiteral("settings"), orvik::tr("Настройки", "Settings")});
    items.push_back({});
    items.push_back({QStringLiteral("exit"), orvik::tr("Выход", "Exit")});

    // The same menu object stays with the tray; only its items are replaced.
    _menu->clear();
    for (const Item& item : items) {
        if (item.key.isEmpty()) {
            _menu->addSeparator();
            continue;
        }
        // A service name from the status API may hold '&', which a menu would take as a mnemonic.
        QString text = item.label;
        // A doubled ampersand is drawn as a single one: "A&B" becomes "A&&B" here and appears as
        // "A&B".
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = _menu->addAction(text);
        action->setObjectName(item.key);
        action->setData(item.key);
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { menuClicked(key); });
    }

    _tooltip = n < 1 ? QStringLiteral("Orvik Hub")
                     : orvik::tr(QStringLiteral("Orvik Hub: обновлений ") + QString::number(n),
                          QStringLiteral("Orvik Hub: ") + QString::number(n) + QStringLiteral(" updates"));
    _tray->setToolTip(_tooltip);
}

// Reads the keys back from the actions' data. Without a status line the result is "open", "check",
// "settings", "", "exit"; with one, "status" and "" come first.
QStringList HubBackground::menuKeys() const {
    QStringList keys;
    if (!_menu)
        return keys;
    for (const QAction* action : _menu->actions())
        keys << (action->isSeparator() ? QString() : action->data().toString());
    return keys;
}

void HubBackground::menuClicked(const QString& key) {
    if (key == QLatin1String("status")) {
        showWindow(HubTab::status);
    } else if (key == QLatin1String("open")) {
        showWindow();
    } else if (key == QLatin1String("check")) {
        // The window comes up before the refresh starts, and the refresh is not waited for. Its
        // end arrives through _onCatalog, and with the window visible _afterCheck posts no
        // notification.
        showWindow(HubTab::programs);
        if (_s.catalog.refresh)
            _s.catalog.refresh();
    } else if (key == QLatin1String("settings")) {
        showWindow(HubTab::settings);
    } else if (key == QLatin1String("exit")) {
        exitApp();
    }
}

// Several signals lead here, often with nothing new for the menu, so it is rebuilt only if one of
// the three remembered values differs. After exitApp has removed the tray the flag is false and
// nothing is touched.
void HubBackground::_refreshMenu() {
    if (!_trayReady)
        return;
    const int n = _s.programs ? _s.programs->updateCount() : 0;
    const QString line = _s.watch ? _s.watch->trayLine() : QString();
    if (n == _menuCount && _menuLocale == AppSettings::instance().locale() && _menuLine == line)
        return;
    _guard([this] { _buildMenu(); });
}

void HubBackground::_onSettings() {
    const int h = AppSettings::instance().checkHours();
    // Only a changed interval replaces the timer; any other settings change leaves the running
    // countdown alone. On the first call _timerHours is empty, so a timer is created. With the
    // default hour length, 6 hours give 6 * 3,600,000 = 21,600,000 ms.
    if (!_timerHours || *_timerHours != h) {
        _checkTimer.reset();
        _timerHours = h;
        _checkTimer = std::make_unique<QTimer>();
        _checkTimer->setObjectName(QStringLiteral("checkTimer"));
        _checkTimer->setTimerType(Qt::CoarseTimer);
        _checkTimer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(_s.hour * h));
        connect(_checkTimer.get(), &QTimer::timeout, this, [this] {
            if (_s.catalog.refresh)
                _s.catalog.refresh();
        });
        _checkTimer->start();
    }
    _refreshMenu();
}

// Reacts to the falling edge only. Idle to loading is just recorded, loading to idle starts
// _afterCheck, and repeated signals with an unchanged flag do nothing.
void HubBackground::_onCatalog() {
    const bool loading = _s.catalog.loading && _s.catalog.loading();
    if (_lastLoading && !loading)
        _afterCheck(); // not waited for
    _lastLoading = loading;
}

QCoro::Task<> HubBackground::_afterCheck() {
    // The object may be destroyed while the coroutine is suspended, so the pointer is tested after
    // each co_await before a member is used.
    const QPointer<HubBackground> self(this);
    Programs* programs = _s.programs;
    if (!programs)
        co_return;
    // 1.
    co_await programs->scan();
    if (!self)
        co_return;
    // 2.-4. A version enters the set when first seen, announced or not.
    QStringList fresh;
    for (const CatalogProduct& product : programs->updates()) {
        // The Windows release's version; a build without one is listed by its Android release.
        const QString version = product.windows   ? product.windows->version.toString()
                                : product.android ? product.android->version.toString()
                                                  : QString();
        if (version.isEmpty())
            continue;
        const QString key = product.id + QStringLiteral("@") + version;
        if (_notified.contains(key))
            continue;
        _notified.insert(key);
        fresh << product.name + QStringLiteral(" ") + version;
    }
    if (const auto self_ = programs->selfUpdate(); self_ && self_->windows) {
        const QString version = self_->windows->version.toString();
        const QString key = QStringLiteral("hub@") + version;
        if (!_notified.contains(key)) {
            _notified.insert(key);
            fresh << QStringLiteral("Orvik Hub ") + version;
        }
    }
    // 5. The hub updates itself automatically only while its window is out of sight.
    if (AppSettings::instance().autoUpdate()) {
        co_await programs->autoUpdate(!_visible());
        if (!self)
            co_return;
    }
    // 6.
    if (fresh.isEmpty() || programs->updateCount() == 0 || _visible())
        co_return;
    if (fresh.size() == 1)
        _notify(orvik::tr("Доступно обновление ", "Update available: ") + fresh.first(),
                orvik::tr("Откройте Orvik Hub, чтобы обновить.", "Open Orvik Hub to update."));
    else
        _notify(orvik::tr("Доступны обновления: ", "Updates available: ") + QString::number(fresh.size()),
                fresh.join(QStringLiteral(", ")));
}

void HubBackground::_notify(const QString& title, const QString& body) {
    if (!_notifyReady || !_plugin)
        return;
    _guard([&] { _plugin->show(title, body); });
}

// A window merely covered by other windows still counts as visible, since only hiding and
// minimising are tested.
bool HubBackground::_visible() const {
    return _window && _window->isVisible() && !_window->isMinimized();
}

void HubBackground::showWindow(std::optional<HubTab> tab) {
    // The tab is chosen before the window appears, and also when there is no window yet.
    if (tab)
        HubNav::instance().open(*tab);
    _guard([this] {
        if (!_window)
            return;
        // Only the minimised bit is cleared, so a window that was maximised before comes back
        // maximised.
        if (_window->isMinimized())
            _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
        _window->show();
        _window->raise();
        _window->activateWindow();
        // The native handle exists only once the window has been created, hence the request after
        // show() and the null test.
        if (QWindow* handle = _window->windowHandle())
            handle->requestActivate();
    });
}

void HubBackground::secondStart(const QStringList& args) {
    if (args.contains(QStringLiteral("--minimized")))
        return;
    if (!_started) {
        _pendingShow = true; // the window exists once start-up reaches the background
        return;
    }
    showWindow();
}

// Stops the timer first so that no new check starts, then removes the tray, closes the window and
// last asks the process to end. Tray and window have separate guards, so a failure in one does not
// stop the other or the exit. Repeated calls return at once.
QCoro::Task<> HubBackground::exitApp() {
    if (_exiting)
        co_return;
    _exiting = true;
    // 1.
    _checkTimer.reset();
    // 2.
    _guard([this] {
        if (_trayReady && _tray) {
            _tray->hide();
            delete _tray;
            // The null pointer and the cleared flag keep later menu refreshes and the close filter
            // away from the deleted icon.
            _tray = nullptr;
            _trayReady = false;
        }
    });
    _guard([this] {
        // Must come before close(), otherwise eventFilter could take this request for a user's and
        // hide the window instead.
        _closeAllowed = true;
        if (_window) {
            _window->removeEventFilter(this);
            _window->close();
        }
    });
    // 3.
    if (_s.exitProcess)
        _s.exitProcess(0);
    co_return;
}

bool HubBackground::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _window || event->type() != QEvent::Close || _closeAllowed)
        return QObject::eventFilter(watched, event);
    // Close events start out accepted, so returning true alone would let the close go on; ignoring
    // the event is what refuses it.
    event->ignore();
    const QPointer<QWidget> window = _window;
    // Decided at the time of the request and copied into the queued call, which also holds the
    // window weakly because it may be gone by then.
    const bool toTray = _trayReady && _tray && _tray->isVisible();
    // Not from inside the close request itself.
    QMetaObject::invokeMethod(
        this,
        [window, toTray] {
            if (!window)
                return;
            // Without a tray a hidden window would be out of reach: minimise it instead.
            if (toTray)
                window->hide();
            else
                window->showMinimized();
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace orvik
