/*
 * Shows the hub's settings and the owner's sign-in, and keeps the widgets in step with the stored
 * values. The constructor creates the widgets once through _build, then _sync fills in texts and
 * values. Most controls write straight to AppSettings, whose change signal runs _sync again; the
 * session and the program list have narrower refreshes of their own. The owner line stays hidden
 * until a session is active or the version text is tapped five times in quick succession. Sign-in
 * and sign-out are coroutines that may outlast the page, so neither relies on it after waiting.
 */
#include "features/settings/settings_page.h"

#include "core/admin/admin_api.h"
#include "core/admin/owner_login.h"
#include "core/admin/owner_session.h"
#include "core/install/platform_installer.h"
#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/state/hub_nav.h"
#include "core/system/api_failure.h"
#include "core/system/endpoints.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_layout.h"
#include "core/ui/ov_segmented.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_toast.h"
#include "core/ui/ov_toggle.h"
#include "features/programs/programs.h"
#include "features/settings/autostart.h"
#include "features/settings/settings_wording.h"
#include "features/settings/tap_text.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QPainter>

namespace orvik {

using namespace OvMetrics;

namespace settings_detail {

// One row of the list: title, optional description, and the control at the right; on the
// phone layout a control other than a toggle goes below the texts.
class SettingRow : public QWidget {
public:
    // The row becomes the control's parent and so owns it. _arrange comes last because it places
    // both the texts and the control, which must exist by then.
    SettingRow(QWidget* control, bool isToggle, QWidget* parent) : QWidget(parent), _control(control), _toggle(isToggle) {
        _outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _outer->setContentsMargins(0, settingRowPaddingV, 0, settingRowPaddingV);
        _outer->setSpacing(settingRowGap);
        _texts = new QVBoxLayout;
        _texts->setSpacing(settingTextGap);
        title = new OvText({}, TextRole::bodyStrong, this);
        description = new OvText({}, TextRole::caption, this);
        description->setMaximumWidth(settingDescriptionMaxWidth);
        _texts->addWidget(title);
        _texts->addWidget(description);
        control->setParent(this);
        _arrange(false);
    }

    void setTexts(const QString& t, const QString& d) {
        title->setText(t);
        description->setText(d);
        // An empty description is hidden so that it takes no room; the language row has none.
        description->setVisible(!d.isEmpty());
        if (!_toggle || !_control)
            return;
        // A switch alone says only "on"/"off": give it the row's title.
        _control->setAccessibleName(t);
    }
    // Below the texts on a phone, or when the texts beside the control would be too narrow.
    void fit(bool phone, int width) {
        // A toggle stays at the right at any width. For other controls the test takes the
        // control's preferred width and the gap from the row's width and compares what is left for
        // the texts with their minimum.
        const bool below = !_toggle && (phone || width - _control->sizeHint().width() - settingRowGap < settingTextMinWidth);
        // fit runs on every resize, so the layout is rebuilt only when the placement really
        // changes.
        if (below != _phone)
            _arrange(below);
    }
    QWidget* control() const { return _control; }

    OvText* title;
    OvText* description;

private:
    void _arrange(bool phone) {
        _phone = phone;
        while (QLayoutItem* item = _outer->takeAt(0)) {
            if (!item->layout()) // the control's item; the texts' layout is kept and added again
                delete item;
        }
        // Qt does not add a layout that still has a parent, so the texts' layout is detached
        // before addLayout takes it back. On the first call it has no parent yet and this does
        // nothing.
        _texts->setParent(nullptr);
        if (phone) {
            _outer->setDirection(QBoxLayout::TopToBottom);
            _outer->setSpacing(settingRowPaddingV / 2 + settingTextGap);
            _outer->addLayout(_texts);
            _outer->addWidget(_control, 0, Qt::AlignLeft);
        } else {
            _outer->setDirection(QBoxLayout::LeftToRight);
            _outer->setSpacing(settingRowGap);
            // The stretch gives the texts all the width the control leaves, which pushes the
            // control to the right edge.
            _outer->addLayout(_texts, 1);
            _outer->addWidget(_control, 0, Qt::AlignRight | Qt::AlignVCenter);
        }
    }

    QWidget* _control;
    bool _toggle;
    bool _phone = false;
    QBoxLayout* _outer;
    QVBoxLayout* _texts;
};

// The update interval; its labels follow the language.
class HoursSegmented : public OvSegmented<int> {
public:
    using OvSegmented<int>::OvSegmented;
    // The selection is kept by index across the change of labels, so the new labels must come in
    // the same order as the old ones.
    void relabel(const QStringList& labels) {
        const int selected = selectedIndex();
        setLabels(labels);
        setSelectedIndex(selected);
    }
};

// A separator one pixel high. The colour is looked up at each paint, not stored in the widget.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), OvColor::c(OvColor::hairline));
    }
};

} // namespace settings_detail

using namespace settings_detail;

namespace {

// Labels and values are paired by position in this array, so its order is also the order of the
// segments.
const int hourOptions[] = {1, 3, 6, 12, 24};

QStringList hourLabels() {
    QStringList labels;
    for (int h : hourOptions)
        labels << QString::number(h) + orvik::tr(" ч", " h");
    return labels;
}

OvSegmented<int>::Options hourChoices() {
    OvSegmented<int>::Options options;
    const QStringList labels = hourLabels();
    // Pairs each value with the label at the same index, for example 3 with "3 h".
    for (int i = 0; i < labels.size(); ++i)
        options.emplace_back(hourOptions[i], labels[i]);
    return options;
}

// Another value (a hand-edited file) shows 6 until the user picks one.
int shownHours(int hours) {
    for (int h : hourOptions)
        if (h == hours)
            return h;
    // This fallback has to be one of hourOptions, or no segment would match it. A stored 5 is
    // shown as 6 but is not changed by being shown.
    return 6;
}

// The login object is a local of the coroutine, so it stays alive until the awaited sign-in has
// ended. The api is only borrowed and must live as long.
QCoro::Task<> ownerSignIn(AdminApi* api) {
    OwnerLogin login;
    QCoro::Task<> running = login.signIn(*api);
    co_await std::move(running);
}

QString genericSignInFailure() { return orvik::tr("Не удалось войти через Orvik ID.", "Could not sign in with Orvik ID."); }

} // namespace

// Wires the page to the application's shared objects. The pointers are borrowed, so the page
// deletes none of them. The version text is a callback because it is asked for again at each
// refresh, and the auto-update row exists only where the platform's installer handles Windows
// releases.
SettingsPage::Deps SettingsPage::Deps::app() {
    Deps d;
    d.session = &OwnerSession::instance();
    d.api = &adminApiForApp();
    d.signIn = &ownerSignIn;
    d.autostart = &Autostart::instance();
    d.programs = &Programs::instance();
    d.versionText = [] { return Programs::instance().versionText(); };
    d.autoUpdateRow = PlatformInstaller::current().installsWindowsReleases();
    d.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return d;
}

QWidget* createSettingsPage(QWidget* parent) { return new SettingsPage(SettingsPage::Deps::app(), parent); }

SettingsPage::SettingsPage(Deps deps, QWidget* parent)
    : PageFrame(orvik::tr("Настройки", "Settings"), {}, {}, parent), _deps(std::move(deps)) {
    setObjectName(QStringLiteral("settingsPage"));
    // Read before _build, so the state is known when the toggle is created.
    if (_deps.autostart)
        _autostartState = _deps.autostart->isEnabled();
    // Each tap restarts this timer. If tapPause goes by without another tap, the count drops to
    // zero, so only taps in close succession add up.
    _tapTimer.setSingleShot(true);
    _tapTimer.setInterval(_deps.tapPause);
    connect(&_tapTimer, &QTimer::timeout, this, [this] { _taps = 0; });
    _build();
    connect(&AppSettings::instance(), &AppSettings::changed, this, &SettingsPage::_sync);
    if (_deps.session)
        connect(_deps.session, &OwnerSession::changed, this, &SettingsPage::_syncOwner);
    if (_deps.programs) // the version text arrives with the first scan
        connect(_deps.programs, &Programs::changed, this, &SettingsPage::_syncVersion);
    // _build leaves the row texts, the caption and the owner button empty; this first pass fills
    // them.
    _sync();
}

SettingsPage::~SettingsPage() { _tapTimer.stop(); }

// Runs once, from the constructor. Without an autostart object or the auto-update flag, the
// matching row and toggle stay null, and later code tests for that.
void SettingsPage::_build() {
    auto* body = new QWidget(content());
    body->setObjectName(QStringLiteral("settingsBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Inserts the body just before the last item of the content layout: with three items it gets
    // index 2 and the old last item stays at the end. The cast is unchecked and relies on the
    // frame using a vertical layout.
    static_cast<QVBoxLayout*>(content()->layout())->insertWidget(content()->layout()->count() - 1, body);
    AppSettings& settings = AppSettings::instance();

    auto* language = new OvSegmented<QString>({{QStringLiteral("ru"), QStringLiteral("Русский")},
                                               {QStringLiteral("en"), QStringLiteral("English")}},
                                              settings.locale(), [](QString value) {
                                                  // Nothing is retranslated here; that is left to
                                                  // _sync, which listens to AppSettings.
                                                  AppSettings::instance().setLocale(value);
                                              });
    language->setObjectName(QStringLiteral("settingsLanguage"));
    _language = language;
    _languageRow = new SettingRow(language, false, body);

    if (_deps.autostart) {
        _autostart = new OvToggle(autostartShown(), [this](bool value) { _toggleAutostart(value); });
        _autostart->setObjectName(QStringLiteral("settingsAutostart"));
        _autostartRow = new SettingRow(_autostart, true, body);
    }

    _hours = new HoursSegmented(hourChoices(), shownHours(settings.checkHours()), [](int value) {
        // Compares with the stored value, not the shown one. With 5 stored and 6 shown, a callback
        // with 6 still writes, while a value equal to the stored one causes no second write.
        if (value != AppSettings::instance().checkHours())
            AppSettings::instance().setCheckHours(value);
    });
    _hours->setObjectName(QStringLiteral("settingsHours"));
    _labelsFor = settings.locale();
    _hoursRow = new SettingRow(_hours, false, body);

    if (_deps.autoUpdateRow) {
        _autoUpdate = new OvToggle(settings.autoUpdate(), [](bool value) { AppSettings::instance().setAutoUpdate(value); });
        _autoUpdate->setObjectName(QStringLiteral("settingsAutoUpdate"));
        _autoUpdateRow = new SettingRow(_autoUpdate, true, body);
    }

    _notify = new OvToggle(settings.notifyIncidents(),
                           [](bool value) { AppSettings::instance().setNotifyIncidents(value); });
    _notify->setObjectName(QStringLiteral("settingsNotify"));
    _notifyRow = new SettingRow(_notify, true, body);

    // The list gives the order on screen. A line goes before each row except the first one built,
    // so a skipped null row leaves no doubled line: five rows get four lines between them, and one
    // more closes the list.
    for (SettingRow* row : {_languageRow, _autostartRow, _hoursRow, _autoUpdateRow, _notifyRow}) {
        if (!row)
            continue;
        if (!_rows.isEmpty())
            column->addWidget(new Hairline(body));
        column->addWidget(row);
        _rows << row;
    }
    column->addWidget(new Hairline(body));
    column->addSpacing(settingAboutGap);

    _version = new TapText({}, TextRole::bodyStrong, QAccessible::Button, [this] { _tapVersion(); }, body);
    _version->setObjectName(QStringLiteral("settingsVersion"));
    column->addWidget(_version, 0, Qt::AlignLeft);
    column->addSpacing(settingAboutLineGap);

    auto* captionLine = new QHBoxLayout;
    captionLine->setSpacing(6);
    _caption = new OvText({}, TextRole::caption, body);
    _caption->setWordWrap(false);
    captionLine->addWidget(_caption, 0, Qt::AlignVCenter);
    _site = new TapText(Endpoints::current().vendorDomain, TextRole::caption, QAccessible::Link,
                        [this] {
                            // The address is looked up at the moment of the tap.
                            if (_deps.openUrl)
                                _deps.openUrl(QUrl(Endpoints::current().siteUrl));
                        },
                        body);
    _site->setObjectName(QStringLiteral("settingsSite"));
    _site->setColor(OvColor::c(OvColor::secondary));
    captionLine->addWidget(_site, 0, Qt::AlignVCenter);
    captionLine->addStretch(1);
    column->addLayout(captionLine);

    _ownerLine = new QWidget(body);
    _ownerLine->setObjectName(QStringLiteral("settingsOwnerLine"));
    auto* owner = new QHBoxLayout(_ownerLine);
    owner->setContentsMargins(0, settingOwnerGap, 0, 0);
    owner->setSpacing(12);
    _ownerName = new OvText({}, TextRole::caption, _ownerLine);
    _ownerName->setWordWrap(false);
    _ownerName->setObjectName(QStringLiteral("settingsOwnerName"));
    owner->addWidget(_ownerName, 0, Qt::AlignVCenter);
    // Created without label or action; _syncOwner sets both to suit the session.
    _ownerButton = new OvButton({}, {}, OvButtonKind::ghost, false, true, _ownerLine);
    _ownerButton->setObjectName(QStringLiteral("settingsOwnerButton"));
    owner->addWidget(_ownerButton, 0, Qt::AlignVCenter);
    owner->addStretch(1);
    column->addWidget(_ownerLine);
    _applyLayout();
}

// Rewrites all texts and values from the current settings instead of working out what changed, so
// one handler serves a language switch as well as any single setting.
void SettingsPage::_sync() {
    AppSettings& settings = AppSettings::instance();
    titleText()->setText(orvik::tr("Настройки", "Settings"));
    _languageRow->setTexts(orvik::tr("Язык", "Language"), {});
    // The cast is unchecked: it must name the same type that _build created for the language
    // control.
    static_cast<OvSegmented<QString>*>(_language)->setValue(settings.locale());
    if (_autostartRow) {
        _autostartRow->setTexts(autostartRowTitle(),
                                orvik::tr("Hub стартует свёрнутым в трей и проверяет обновления.",
                                          "Hub starts minimized to the tray and checks for updates."));
        _autostart->setValue(autostartShown());
    }
    _hoursRow->setTexts(orvik::tr("Проверять обновления", "Check for updates"),
                        orvik::tr("Как часто Hub смотрит, вышли ли новые версии.", "How often Hub looks for new versions."));
    // The hour labels are replaced only when the language differs from the one they were made for;
    // other settings changes leave them alone.
    if (_labelsFor != settings.locale()) {
        _labelsFor = settings.locale();
        _hours->relabel(hourLabels());
    }
    _hours->setValue(shownHours(settings.checkHours()));
    if (_autoUpdateRow) {
        _autoUpdateRow->setTexts(
            orvik::tr("Ставить обновления самостоятельно", "Install updates automatically"),
            orvik::tr("Только для программ, которым не нужны права администратора. Остальные Hub предложит обновить сам.",
                      "Only for apps that do not need administrator rights. For the rest, Hub will offer an update."));
        _autoUpdate->setValue(settings.autoUpdate());
    }
    _notifyRow->setTexts(orvik::tr("Сообщать о сбоях", "Notify about outages"),
                         orvik::tr("Уведомление, если сервис установленной программы перестал работать.",
                                   "A notification when a service of an installed app stops working."));
    _notify->setValue(settings.notifyIncidents());

    _syncVersion();
    _caption->setText(orvik::tr("Программы и новости экосистемы Orvik.", "Apps and news of the Orvik ecosystem."));
    _syncOwner();
}

void SettingsPage::_syncVersion() {
    const QString version = _deps.versionText ? _deps.versionText() : QString();
    // An empty version would leave a space at the end, which trimmed() removes, so the line reads
    // just "Orvik Hub".
    _version->setText((QStringLiteral("Orvik Hub ") + version).trimmed());
}

// Chooses the owner line's visibility, text and button action from the session, the tap unlock and
// a running sign-in. After a sign-out the line remains only if the taps had unlocked it.
void SettingsPage::_syncOwner() {
    const bool active = _deps.session && _deps.session->active();
    _ownerLine->setVisible(_unlocked || active);
    _ownerName->setVisible(active);
    // The tap handler hands this guarded pointer to a coroutine that can outlive the page; it
    // turns null when the page is destroyed.
    QPointer<SettingsPage> self(this);
    if (active) {
        _ownerName->setText(orvik::tr("Владелец: ", "Owner: ") + _deps.session->name());
        _ownerName->setToolTip(_deps.session->name());
        _ownerButton->setLabel(orvik::tr("Выйти", "Sign out"));
        AdminApi* api = _deps.api;
        OwnerSession* session = _deps.session;
        // Captures the two objects rather than the page, so the sign-out does not depend on the
        // page.
        _ownerButton->setOnTap([api, session] { _out(api, session); });
    } else {
        _ownerButton->setLabel(orvik::tr("Вход владельца", "Owner sign-in"));
        _ownerButton->setOnTap([self] { _in(self); });
    }
    // Comes after both branches so that it overrides the action they set: during a sign-in the
    // button has none. _in calls this method again at the end, which puts an action back.
    _ownerButton->setBusy(_signingIn);
    if (_signingIn)
        _ownerButton->setOnTap({});
}

void SettingsPage::_applyLayout() {
    const bool phone = layoutOf(this) == OvLayout::phone;
    const QMargins m = content()->layout()->contentsMargins();
    // The width left for a row: a viewport of 600 with margins of 20 on each side gives 560.
    const int room = viewport()->width() - m.left() - m.right();
    _phone = phone;
    for (SettingRow* row : _rows)
        row->fit(phone, room);
}

void SettingsPage::resizeEvent(QResizeEvent* event) {
    PageFrame::resizeEvent(event);
    _applyLayout();
}

// The toast host is installed here and not in the constructor, because window() depends on where
// the page has been placed by the time it is shown.
void SettingsPage::showEvent(QShowEvent* event) {
    PageFrame::showEvent(event);
    // The window's toast host; installing it again returns the one already there.
    OvToastHost::install(window());
    // Sizes from before the page was shown need not be final, so the rows are fitted again.
    _applyLayout();
}

void SettingsPage::_toggleAutostart(bool value) {
    if (!_deps.autostart)
        return;
    // On failure neither _autostartState nor the stored setting is touched.
    if (!_deps.autostart->set(value)) {
        showOvToast(this, orvik::tr("Не удалось изменить автозапуск в этой сборке", "Could not change autostart in this build"),
                    std::nullopt, true);
        return;
    }
    // The entry is read back after the write; if it cannot be read, the requested value is
    // assumed. This has to precede setAutostart, whose notification runs _sync and shows this
    // state.
    _autostartState = _deps.autostart->isEnabled().value_or(value);
    AppSettings::instance().setAutostart(value); // notifies; the toggle follows in _sync
    // Also set directly, so the toggle is right even if the call above brings no notification.
    if (_autostart)
        _autostart->setValue(autostartShown());
}

void SettingsPage::_tapVersion() {
    _tapTimer.start(); // restarts an armed timer
    ++_taps;
    // Four taps, a pause and one more tap count as one, not five. Once unlocked, the line stays
    // so: nothing here resets the flag, and further taps have no effect.
    if (_taps >= 5 && !_unlocked) {
        _unlocked = true;
        _syncOwner();
    }
}

// Static with a guarded pointer because the page may be destroyed while the sign-in is waiting.
// Returns at once if one is already running or something it needs is absent.
QCoro::Task<> SettingsPage::_in(QPointer<SettingsPage> page) {
    if (!page || page->_signingIn || !page->_deps.signIn || !page->_deps.api)
        co_return;
    // Set before the first wait, so a second press meanwhile ends at the check above.
    page->_signingIn = true;
    page->_syncOwner();
    // Everything needed during and after the wait is copied out of the page first. The copy of
    // signIn also keeps the callable and its captures alive while its coroutine runs.
    const auto signIn = page->_deps.signIn;
    AdminApi* api = page->_deps.api;
    OwnerSession* session = page->_deps.session;
    std::optional<QString> failure;
    bool reported = true;
    try {
        QCoro::Task<> running = signIn(api);
        co_await std::move(running);
        // Success means a session the hub can use.
        if (session && !session->active())
            failure = genericSignInFailure();
    } catch (const OwnerLoginException& e) {
        // A sign-in the user cancelled ends silently: no failure is set and the success message is
        // held back.
        if (e.kind() == QLatin1String("cancelled"))
            reported = false;
        else
            failure = genericSignInFailure();
    } catch (const ApiFailure& f) {
        // An ApiFailure brings its own message, which is shown as it is; the other failures get
        // the general text.
        failure = f.message();
    } catch (...) {
        // The button's handler does not await this task, so an exception that got out would reach
        // no one who could report it.
        failure = genericSignInFailure();
    }
    // The page may have gone during the wait, so its members are touched only after this check.
    if (!page)
        co_return;
    // Cleared before the refresh, which would otherwise show the button as busy again and leave it
    // without an action.
    page->_signingIn = false;
    page->_syncOwner();
    if (failure)
        showOvToast(page, *failure, std::nullopt, true);
    else if (reported)
        showOvToast(page,
                    orvik::tr("Вы вошли как владелец. Раздел «Сервер» открыт.",
                              "Signed in as the owner. The Server section is open."),
                    std::nullopt, false);
}

QCoro::Task<> SettingsPage::_out(AdminApi* api, OwnerSession* session) {
    // Touches no page: the sign-out completes even if the page goes meanwhile.
    if (api) {
        QCoro::Task<> leaving = api->signOut();
        co_await std::move(leaving);
    }
    // The local session is cleared only after the awaited call has finished.
    if (session)
        session->clear();
    // The tab is read after the wait, so it is the one open now. Only someone on the Server tab is
    // moved to the settings; any other tab stays open.
    if (HubNav::instance().tab() == HubTab::server)
        HubNav::instance().open(HubTab::settings);
}

} // namespace orvik
