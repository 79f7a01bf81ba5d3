#pragma once

#include "core/state/hub_nav.h"
#include "features/background/notifier.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace orvik {

class CatalogService;
class Programs;
class StatusWatch;

// Where the background reads the catalog service's `loading` flag, hears of its changes and
// starts a refresh: the catalog service in the hub, a stand-in in tests.
struct BackgroundCatalog {
    std::function<bool()> loading;
    // Not waited for.
    std::function<void()> refresh;
    std::function<void(QObject* context, std::function<void()> onChange)> listen;

    static BackgroundCatalog of(CatalogService& service);
};

// The hub's life outside its window: the tray icon with its tooltip and menu, closing the
// window into the tray, the periodic catalog check and what follows every check (scan,
// automatic updates, the update notification), the status watch's notifications, and the
// orderly exit. Every platform step is guarded: a failing tray, notification service or
// window call never breaks the hub.
class HubBackground : public QObject {
    Q_OBJECT
public:
    // Collaborators; the process-wide instance uses the hub's singletons.
    struct Services {
        Programs* programs = nullptr;
        BackgroundCatalog catalog;
        StatusWatch* watch = nullptr; // none: no status watch
        std::function<std::unique_ptr<Notifier>()> notifier;
        std::function<bool()> trayAvailable;
        // Ends the process; the hub's event loop returns `code`.
        std::function<void(int code)> exitProcess;
        // The length of one hour of the check interval (tests shorten it).
        std::chrono::milliseconds hour{std::chrono::hours(1)};
        QString trayIconAsset = QStringLiteral(":/assets/tray.ico");
    };

    static HubBackground& instance();
    explicit HubBackground(Services services, QObject* parent = nullptr);
    ~HubBackground() override;

    // Sets everything up once (later calls do nothing): the exit hook of the programs
    // controller, notifications, the tray, the close hook on `window`, the listeners and
    // the check timer, the status watch.
    QCoro::Task<> init(QWidget* window);
    // Opens `tab` first when given, then restores, shows and focuses the window.
    void showWindow(std::optional<HubTab> tab = std::nullopt);
    // Removes the tray icon, lets the window close and ends the process with code 0.
    QCoro::Task<> exitApp();
    // A second start handed over its arguments: show the window unless it asked to stay
    // minimized.
    void secondStart(const QStringList& args);

    // What tests and the tray look at.
    bool started() const { return _started; }
    bool trayReady() const { return _trayReady; }
    bool notifyReady() const { return _notifyReady; }
    QSystemTrayIcon* tray() const { return _tray; }
    QMenu* menu() const { return _menu.get(); }
    const QTimer* checkTimer() const { return _checkTimer.get(); }
    // The item keys of the tray menu in order ("" for a separator).
    QStringList menuKeys() const;
    // Dispatches a menu item's key as a click on it would.
    void menuClicked(const QString& key);
    // The tray entry's tooltip text.
    QString tooltip() const { return _tooltip; }

    // The background's own steps, reachable for tests.
    QCoro::Task<> _afterCheck();
    void _notify(const QString& title, const QString& body);
    bool _visible() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _initNotifications();
    void _initTray();
    QString _trayIconPath();
    void _buildMenu();
    void _refreshMenu();
    void _onSettings();
    void _onCatalog();
    void _guard(const std::function<void()>& action);

    Services _s;
    QPointer<QWidget> _window;
    bool _started = false;
    bool _trayReady = false;
    bool _notifyReady = false;
    bool _closeAllowed = false;
    bool _exiting = false;
    bool _pendingShow = false;
    std::unique_ptr<Notifier> _plugin;
    QSet<QString> _notified;
    std::unique_ptr<QTimer> _checkTimer;
    std::optional<int> _timerHours;
    bool _lastLoading = false;
    QSystemTrayIcon* _tray = nullptr;
    std::unique_ptr<QMenu> _menu;
    int _menuCount = -1;
    std::optional<QString> _menuLocale;
    std::optional<QString> _menuLine;
    QString _tooltip;
};

} // namespace orvik
