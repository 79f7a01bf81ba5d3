#pragma once

#include "features/common/hub_page.h"
#include "features/common/page_frame.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QHBoxLayout;

namespace orvik {

class AdminApi;
class Autostart;
class OvButton;
class OvSegmentedBase;
class OvText;
class OvToggle;
class OwnerSession;
class Programs;
class TapText;

namespace settings_detail {
class SettingRow;
class HoursSegmented;
} // namespace settings_detail

// The page of its tab, handed to the shell through the page registry.
QWidget* createSettingsPage(QWidget* parent);

// The user's settings, the hub's version and site, and the owner's sign-in line. Every
// change is saved at once; widgets follow the settings and the owner session in place.
class SettingsPage : public PageFrame, public HubPage {
    Q_OBJECT
public:
    // What the page talks to; app() gives the running hub's.
    struct Deps {
        OwnerSession* session = nullptr;
        AdminApi* api = nullptr;
        // One sign-in attempt against the admin API (the browser flow, then the session).
        std::function<QCoro::Task<>(AdminApi*)> signIn;
        const Autostart* autostart = nullptr;
        std::function<QString()> versionText;
        // Notifies when the version text may have changed; may be none.
        Programs* programs = nullptr;
        // The automatic-update row: only where the platform installs Windows releases.
        bool autoUpdateRow = false;
        std::function<bool(const QUrl&)> openUrl;
        // Taps on the version line farther apart than this start the count again.
        std::chrono::milliseconds tapPause{2000};

        static Deps app();
    };

    explicit SettingsPage(Deps deps, QWidget* parent = nullptr);
    ~SettingsPage() override;

    bool ownerLineUnlocked() const { return _unlocked; }
    int tapCount() const { return _taps; }
    // What the autostart toggle shows.
    bool autostartShown() const { return _autostartState.value_or(false); }

    void _toggleAutostart(bool value);
    void _tapVersion();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _build();
    void _sync();
    void _syncOwner();
    void _syncVersion();
    void _applyLayout();
    static QCoro::Task<> _in(QPointer<SettingsPage> page);
    static QCoro::Task<> _out(AdminApi* api, OwnerSession* session);

    Deps _deps;
    std::optional<bool> _autostartState;
    int _taps = 0;
    bool _unlocked = false;
    bool _signingIn = false;
    QTimer _tapTimer;
    bool _phone = false;
    QString _labelsFor; // the language the hour labels are in

    QList<settings_detail::SettingRow*> _rows;
    settings_detail::SettingRow* _languageRow = nullptr;
    settings_detail::SettingRow* _autostartRow = nullptr;
    settings_detail::SettingRow* _hoursRow = nullptr;
    settings_detail::SettingRow* _autoUpdateRow = nullptr;
    settings_detail::SettingRow* _notifyRow = nullptr;
    OvSegmentedBase* _language = nullptr;
    OvToggle* _autostart = nullptr;
    settings_detail::HoursSegmented* _hours = nullptr;
    OvToggle* _autoUpdate = nullptr;
    OvToggle* _notify = nullptr;
    TapText* _version = nullptr;
    OvText* _caption = nullptr;
    TapText* _site = nullptr;
    QWidget* _ownerLine = nullptr;
    OvText* _ownerName = nullptr;
    OvButton* _ownerButton = nullptr;
};

} // namespace orvik
