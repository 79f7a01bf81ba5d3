/*
 * Drives the settings page through its real widgets: language, check interval, switches,
 * autostart, the hidden owner line, and signing in and out. The fixture supplies a temporary
 * config folder, a fake admin API and a scripted sign-in, and hands them to the page through its
 * Deps. Tests find controls by object name, activate them, then look at the settings, the session,
 * the current tab or the toast. Sign-in and sign-out finish on timers, so those tests must keep
 * the event loop running until the result arrives.
 */
#include "core/admin/admin_api.h"
#include "core/admin/admin_failure.h"
#include "core/admin/owner_login_exception.h"
#include "core/admin/owner_session.h"
#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/state/hub_nav.h"
#include "core/system/endpoints.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_segmented.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_toast.h"
#include "core/ui/ov_toggle.h"
#include "features/settings/autostart.h"
#include "features/settings/settings_page.h"
#include "features/settings/tap_text.h"
#include "tests/support/temp_data_dir.h"

#include <QAccessible>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Passed for both functions OwnerSession asks for, so the bytes it hands over come back unchanged.
QByteArray identity(const QByteArray& b) { return b; }

// Polls the condition every 5 ms and gives up after about ms milliseconds. Waiting with qWait runs
// the event loop, without which the timers behind the coroutines would never fire. A condition
// that already holds returns at once.
bool waitUntil(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Only signOut does anything here. The other methods are not coroutines, as they contain no
// co_await, so an unexpected call throws right at the call and not when the task is awaited.
class FakeAdminApi : public AdminApi {
public:
    int signOuts = 0;
    QCoro::Task<ServerInfo> server() override { throw std::logic_error("unused"); }
    QCoro::Task<QList<LogLine>> log() override { throw std::logic_error("unused"); }
    QCoro::Task<ActionResult> restart(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<ActionResult> changeIp(std::int64_t) override { throw std::logic_error("unused"); }
    QCoro::Task<ActionResult> rknCheck() override { throw std::logic_error("unused"); }
    QCoro::Task<OwnerAuth> signIn(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<> signOut() override {
        // Counted before the pause, so the number shows calls that began. The 20 ms sleep makes
        // the caller really wait for the result.
        ++signOuts;
        auto sleeping = QCoro::sleepFor(20ms);
        co_await std::move(sleeping);
    }
};

// What the scripted sign-in does: start the session, or fail with this error.
struct SignInScript {
    std::exception_ptr error;
    // Set to false with no error, this gives an attempt that ends normally but leaves no session
    // behind.
    bool startSession = true;
    std::chrono::milliseconds delay{30ms};
    int runs = 0;
};

// Runs up to the sleep as soon as it is called, so the run is counted at once. After the delay an
// error takes precedence over starting a session. It holds plain pointers to the fixture's
// members, so a test must not end while an attempt is still sleeping.
QCoro::Task<> scriptedSignIn(SignInScript* script, OwnerSession* session) {
    ++script->runs;
    auto sleeping = QCoro::sleepFor(script->delay);
    co_await std::move(sleeping);
    if (script->error)
        std::rethrow_exception(script->error);
    if (script->startSession)
        session->start("ohs_token", QDateTime::currentDateTimeUtc().addSecs(3600), "Анна Владелец");
}

// Holds everything the page points at, and tests change these members to steer it. The window is
// declared after the session, the API and the script, so it and any page still inside it are
// destroyed before them.
class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        window.resize(1280, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        OvToastHost::install(&window);
        // HubNav is shared by all tests, so the tab is put back to a known one before each.
        HubNav::instance().open(HubTab::settings);
    }
    void TearDown() override {
        // Tests that delete the page themselves set the pointer to null, which makes this delete
        // harmless.
        delete page;
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    // Built anew for each page. The update row flag is copied here, so a changed value reaches
    // only the next page opened, while the version is read from the fixture whenever the page asks
    // for it.
    SettingsPage::Deps deps() {
        SettingsPage::Deps d;
        d.session = &session;
        d.api = &api;
        d.signIn = [this](AdminApi*) { return scriptedSignIn(&script, &session); };
        d.autostart = &autostart;
        d.versionText = [this] { return version; };
        d.autoUpdateRow = autoUpdateRow;
        d.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        // The longest pause between taps that still count together. It must stay well above the 20
        // ms step in taps() and below the 300 ms wait in the tap test.
        d.tapPause = 200ms;
        return d;
    }
    // Replaces the current page with a new one, like entering the screen again. Widget pointers
    // taken from the old page are dangling afterwards and must be looked up again.
    SettingsPage* open() {
        delete page;
        page = new SettingsPage(deps(), &window);
        window.layout()->addWidget(page);
        window.show();
        return page;
    }
    // Searches all levels below the page and returns null when nothing has that name and type.
    template <typename T = QWidget>
    T* find(const QString& name) const { return page->findChild<T*>(name); }
    OvButton* ownerButton() const { return find<OvButton>("settingsOwnerButton"); }
    bool ownerLineShown() const { return find("settingsOwnerLine")->isVisibleTo(page); }
    // Waits 20 ms after each tap, far below the 200 ms tap pause, so the taps of one call form a
    // single run, and two calls in a row join up as well.
    void taps(int n) {
        for (int i = 0; i < n; ++i) {
            find<TapText>("settingsVersion")->activate();
            QTest::qWait(20);
        }
    }
    // An empty string means that no toast is showing.
    QString toast() const {
        OvToast* t = OvToastHost::of(&window)->current();
        return t ? t->message() : QString();
    }
    // Every visible text and control name of the page.
    QStringList shownTexts() const {
        QStringList out;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Visibility is judged relative to the page, so the result does not depend on whether
            // the window itself is shown.
            if (!w->isVisibleTo(page))
                continue;
            if (auto* t = qobject_cast<OvText*>(w))
                out << t->text();
            else if (auto* c = qobject_cast<OvControl*>(w))
                out << QAccessible::queryAccessibleInterface(c)->text(QAccessible::Name);
        }
        return out;
    }

    test::TempDataDir data; // Russian
    QTemporaryDir config;
    QByteArray savedConfig;
    Autostart autostart{"/opt/orvik/OrvikHub"};
    OwnerSession session{identity, identity};
    FakeAdminApi api;
    SignInScript script;
    QString version = "1.0.1";
    bool autoUpdateRow = true;
    QList<QUrl> opened;
    QWidget window;
    SettingsPage* page = nullptr;
};

TEST_F(SettingsPageTest, RowsAndAboutBlockInBothLanguages) {
    open();
    const QStringList ru = shownTexts();
    for (const char* text : {"Настройки", "Язык", "Русский", "English", "Запускать при входе в систему",
                             "Hub стартует свёрнутым в трей и проверяет обновления.", "Проверять обновления",
                             "Как часто Hub смотрит, вышли ли новые версии.", "1 ч", "3 ч", "6 ч", "12 ч", "24 ч",
                             "Ставить обновления самостоятельно", "Сообщать о сбоях",
                             "Уведомление, если сервис установленной программы перестал работать.",
                             "Orvik Hub 1.0.1", "Программы и новости экосистемы Orvik."})
        EXPECT_TRUE(ru.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(ru.contains(Endpoints::current().vendorDomain));
    EXPECT_FALSE(ownerLineShown()) << "hidden from ordinary users";

    // Choosing English relabels the whole screen at once; the setting is saved.
    QSignalSpy spy(&AppSettings::instance(), &AppSettings::changed);
    auto* language = find<OvSegmentedBase>("settingsLanguage");
    language->segment(0)->activate(); // the selected one again: nothing written
    EXPECT_EQ(spy.count(), 0);
    language->segment(1)->activate();
    EXPECT_EQ(AppSettings::instance().locale(), "en");
    QTest::qWait(10); // relabelled segments show with the next event loop turn
    const QStringList en = shownTexts();
    for (const char* text : {"Settings", "Language", "Русский", "English", "Start when I log in",
                             "Hub starts minimized to the tray and checks for updates.", "Check for updates",
                             "How often Hub looks for new versions.", "1 h", "6 h", "24 h",
                             "Install updates automatically",
                             "Only for apps that do not need administrator rights. For the rest, Hub will offer an update.",
                             "Notify about outages", "A notification when a service of an installed app stops working.",
                             "Apps and news of the Orvik ecosystem."})
        EXPECT_TRUE(en.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(en.contains("1 ч"));
    // The segments are 1, 3, 6, 12 and 24 hours, so index 2 is 6 h.
    EXPECT_EQ(find<OvSegmentedBase>("settingsHours")->selectedIndex(), 2) << "still 6 h";

    // The vendor's site opens in the browser.
    find<TapText>("settingsSite")->activate();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(Endpoints::current().siteUrl)});
}

TEST_F(SettingsPageTest, TheIntervalTogglesAndRowsFollowTheSettings) {
    AppSettings& s = AppSettings::instance();
    // No segment stands for 2 hours. The page highlights 6 without touching the stored value.
    s.setCheckHours(2); // only from a hand-edited file
    open();
    auto* hours = find<OvSegmentedBase>("settingsHours");
    EXPECT_EQ(hours->selectedIndex(), 2) << "6 shown";
    EXPECT_EQ(s.checkHours(), 2) << "kept until a segment is picked";
    // Segment 2 is already highlighted, yet picking it must still save, because the stored value
    // is 2 and not 6.
    hours->segment(2)->activate();
    EXPECT_EQ(s.checkHours(), 6);
    hours->segment(4)->activate();
    EXPECT_EQ(s.checkHours(), 24);
    EXPECT_EQ(hours->selectedIndex(), 4);

    auto* notify = find<OvToggle>("settingsNotify");
    EXPECT_TRUE(notify->value());
    notify->activate();
    EXPECT_FALSE(s.notifyIncidents());
    EXPECT_FALSE(notify->value());
    auto* autoUpdate = find<OvToggle>("settingsAutoUpdate");
    autoUpdate->activate();
    EXPECT_TRUE(s.autoUpdate());
    EXPECT_TRUE(autoUpdate->value());

    // Changes made elsewhere (the tray) reach the same widgets.
    s.setAutoUpdate(false);
    EXPECT_FALSE(autoUpdate->value());
    // The same pointer shows that the switch was updated in place and not rebuilt.
    EXPECT_EQ(find<OvToggle>("settingsAutoUpdate"), autoUpdate);

    // Where the installer cannot install Windows releases there is no automatic-update row.
    autoUpdateRow = false;
    version.clear();
    // The row flag is read when a page is built, so the change needs a new page.
    open();
    EXPECT_EQ(find("settingsAutoUpdate"), nullptr);
    EXPECT_FALSE(shownTexts().contains("Ставить обновления самостоятельно"));
    EXPECT_EQ(find<TapText>("settingsVersion")->text(), "Orvik Hub") << "no trailing space";
}

TEST_F(SettingsPageTest, NarrowRowsPutSegmentsBelowTheirTextsButNotSwitches) {
    open();
    QTest::qWait(20);
    auto* hours = find<OvSegmentedBase>("settingsHours");
    auto* notify = find<OvToggle>("settingsNotify");
    // The first text in the control's row is taken as its title, and the positions below are
    // compared with it.
    auto* hoursTitle = hours->parentWidget()->findChildren<OvText*>().first();
    auto* notifyTitle = notify->parentWidget()->findChildren<OvText*>().first();
    EXPECT_GT(hours->x(), hoursTitle->x() + hoursTitle->width()) << "beside the texts on a wide window";

    window.resize(400, 800);
    // The event loop has to run for the resize to reach the layout before positions are read.
    QTest::qWait(30);
    EXPECT_GE(hours->y(), hoursTitle->y() + hoursTitle->height()) << "below the texts on a phone";
    EXPECT_EQ(hours->x(), hoursTitle->x());
    EXPECT_GT(notify->x(), notifyTitle->x()) << "a switch stays at the right";
    EXPECT_LE(hours->x() + hours->width(), page->viewport()->width()) << "nothing runs off the page";

    window.resize(1280, 800);
    QTest::qWait(30);
    EXPECT_GT(hours->x(), hoursTitle->x() + hoursTitle->width()) << "back beside them";
}

TEST_F(SettingsPageTest, AutostartShowsTheEntryAndReportsAFailure) {
    AppSettings& s = AppSettings::instance();
    s.setAutostart(false);
    open();
    auto* toggle = find<OvToggle>("settingsAutostart");
    EXPECT_FALSE(toggle->value());
    toggle->activate();
    EXPECT_TRUE(toggle->value());
    EXPECT_TRUE(s.autostart());
    EXPECT_TRUE(QFile::exists(config.path() + "/autostart/orvik-hub.desktop"));
    EXPECT_TRUE(toast().isEmpty());

    // The entry is read when the screen is made: a new page shows it on.
    open();
    toggle = find<OvToggle>("settingsAutostart");
    EXPECT_TRUE(toggle->value());
    toggle->activate();
    EXPECT_FALSE(toggle->value());
    EXPECT_FALSE(QFile::exists(config.path() + "/autostart/orvik-hub.desktop"));
    toggle->activate();
    toggle->activate(); // off when there is no entry: silent
    EXPECT_FALSE(toggle->value());
    EXPECT_TRUE(toast().isEmpty());

    // The folder cannot be made (a file is in its place): the toast; nothing changes.
    ASSERT_TRUE(QDir(config.path()).removeRecursively());
    QDir().mkpath(config.path());
    QFile blocker(config.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    s.setAutostart(false);
    open();
    toggle = find<OvToggle>("settingsAutostart");
    toggle->activate();
    EXPECT_EQ(toast(), "Не удалось изменить автозапуск в этой сборке");
    EXPECT_TRUE(OvToastHost::of(&window)->current()->isError());
    // After a failure the switch, the stored setting and the disk must agree, so both values stay
    // off.
    EXPECT_FALSE(toggle->value());
    EXPECT_FALSE(s.autostart());
}

TEST_F(SettingsPageTest, FiveQuickTapsRevealTheOwnerLine) {
    open();
    taps(4);
    QTest::qWait(300); // a pause longer than the tap window
    // The 300 ms pause exceeds the 200 ms limit, so counting starts over: these four taps make 4,
    // not 8. The single tap that follows is the fifth of this run and reveals the line.
    taps(4);
    EXPECT_FALSE(ownerLineShown());
    EXPECT_FALSE(page->ownerLineUnlocked());
    taps(1);
    EXPECT_TRUE(ownerLineShown());
    EXPECT_EQ(ownerButton()->label(), "Вход владельца");
    EXPECT_TRUE(ownerButton()->enabled());
    taps(5);
    EXPECT_TRUE(ownerLineShown()) << "more taps change nothing";

    // A new screen state forgets the unlock.
    open();
    EXPECT_FALSE(ownerLineShown());
    EXPECT_EQ(page->tapCount(), 0);

    // From the keyboard: the version line takes focus with Tab and Space presses it.
    window.activateWindow();
    auto* versionLine = find<TapText>("settingsVersion");
    EXPECT_EQ(versionLine->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    versionLine->setFocus(Qt::TabFocusReason);
    // The key presses follow each other without a wait, so all five fall within the tap pause.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(versionLine, Qt::Key_Space);
    EXPECT_TRUE(ownerLineShown());
}

TEST_F(SettingsPageTest, SignInOutcomes) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool startSession;
        QString toast;
        bool error_;
    };
    const QString generic = "Не удалось войти через Orvik ID.";
    // A cancelled sign-in stays silent whatever its detail says, since an empty toast text here
    // means none is expected. A wrong account has its own message, and every other failure shows
    // the generic one, including an attempt that ends without an error but starts no session.
    const Case cases[] = {
        {"success", nullptr, true, "Вы вошли как владелец. Раздел «Сервер» открыт.", false},
        {"browser not opened", std::make_exception_ptr(OwnerLoginException("cancelled", "browser")), false, {}, false},
        {"timeout", std::make_exception_ptr(OwnerLoginException("cancelled", "timeout")), false, {}, false},
        {"access denied", std::make_exception_ptr(OwnerLoginException("cancelled", "access_denied")), false, {}, false},
        {"forged state", std::make_exception_ptr(OwnerLoginException("state", "")), false, generic, true},
        {"token exchange", std::make_exception_ptr(OwnerLoginException("exchange", "no id_token")), false, generic, true},
        {"not the owner", std::make_exception_ptr(AdminFailure(AdminError::notOwner)), false, "Этот аккаунт не владелец.", true},
        {"other error", std::make_exception_ptr(std::runtime_error("boom")), false, generic, true},
        {"no session after success", nullptr, false, generic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the session from the success case would remain, and the button would sign
        // out instead of in.
        session.clear();
        script.error = c.error;
        script.startSession = c.startSession;
        open();
        // Toasts belong to the window and outlive the page, so one from the previous case could be
        // mistaken for this one's.
        OvToastHost::of(&window)->dismiss();
        taps(5);
        ownerButton()->activate();
        // Already true right after the click, because the attempt runs as far as its first pause
        // before activate() returns.
        EXPECT_TRUE(ownerButton()->busy()) << "busy while the attempt runs";
        EXPECT_FALSE(ownerButton()->enabled());
        ownerButton()->activate(); // ignored while busy
        ASSERT_TRUE(waitUntil([this] { return !ownerButton()->busy(); }));
        // One run proves that the second click was ignored. The counter is then reset for the next
        // case.
        EXPECT_EQ(script.runs, 1);
        script.runs = 0;
        EXPECT_EQ(toast(), c.toast);
        // With no toast expected there is no current one, and asking it for isError would use a
        // null pointer.
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(OvToastHost::of(&window)->current()->isError(), c.error_);
        }
        EXPECT_EQ(HubNav::instance().tab(), HubTab::settings) << "the tab does not change";
    }
}

TEST_F(SettingsPageTest, TheAttemptOutlivesItsScreenQuietly) {
    script.delay = 100ms;
    open();
    taps(5);
    ownerButton()->activate();
    // The page goes while the attempt is still in its 100 ms sleep. The script and session live in
    // the fixture, so the coroutine can finish, and the 200 ms wait gives it time to do so.
    delete page;
    page = nullptr;
    QTest::qWait(200);
    EXPECT_TRUE(session.active()) << "the session still starts";
    EXPECT_TRUE(toast().isEmpty()) << "no toast from a screen that went";
}

TEST_F(SettingsPageTest, TheOwnerLineFollowsTheSessionAndSignOutLeavesTheServerTab) {
    session.start("ohs_token", QDateTime::currentDateTimeUtc().addSecs(3600), "Анна Владелец");
    open();
    EXPECT_TRUE(ownerLineShown()) << "shown without taps while signed in";
    EXPECT_EQ(find<OvText>("settingsOwnerName")->text(), "Владелец: Анна Владелец");
    EXPECT_EQ(ownerButton()->label(), "Выйти");

    // Signing out while the Server tab is current lands on Settings.
    HubNav::instance().open(HubTab::server);
    ownerButton()->activate();
    ASSERT_TRUE(waitUntil([this] { return !session.active(); }));
    EXPECT_EQ(api.signOuts, 1);
    EXPECT_EQ(HubNav::instance().tab(), HubTab::settings);
    EXPECT_FALSE(ownerLineShown()) << "hidden again with the session";
    EXPECT_TRUE(toast().isEmpty());

    // Unlocked by taps, the line stays after signing out, back to "Owner sign-in".
    session.start("ohs_token", QDateTime::currentDateTimeUtc().addSecs(3600), "Anna");
    AppSettings::instance().setLocale("en");
    // The line is already visible because of the session. The taps also unlock it, and that is
    // what keeps it shown once the session ends.
    taps(5);
    EXPECT_EQ(find<OvText>("settingsOwnerName")->text(), "Owner: Anna");
    EXPECT_EQ(ownerButton()->label(), "Sign out");
    ownerButton()->activate();
    ASSERT_TRUE(waitUntil([this] { return !session.active(); }));
    EXPECT_EQ(HubNav::instance().tab(), HubTab::settings);
    EXPECT_TRUE(ownerLineShown());
    EXPECT_FALSE(find("settingsOwnerName")->isVisibleTo(page));
    EXPECT_EQ(ownerButton()->label(), "Owner sign-in");
}

TEST_F(SettingsPageTest, EveryControlIsNamedAndReachableWithTab) {
    session.start("ohs_token", QDateTime::currentDateTimeUtc().addSecs(3600), "Anna");
    for (const char* lang : {"ru", "en"}) {
        SCOPED_TRACE(lang);
        AppSettings::instance().setLocale(lang);
        open();
        window.activateWindow();
        QList<OvControl*> controls;
        for (OvControl* c : page->findChildren<OvControl*>())
            if (c->isVisibleTo(page))
                controls << c;
        ASSERT_GE(controls.size(), 13); // 2 + toggle + 5 + toggle + toggle + version + link + owner
        // Walks the focus chain the way Tab does, skipping widgets that do not accept Tab focus,
        // and records each stop. The chain is a ring, so coming back to the first control ends the
        // walk, and the limit of 40 steps ends it in any case.
        QSet<QWidget*> reached;
        QWidget* first = controls.first();
        first->setFocus(Qt::TabFocusReason);
        QWidget* at = first;
        for (int i = 0; i < 40; ++i) {
            reached.insert(at);
            at = at->nextInFocusChain();
            while (at && !(at->focusPolicy() & Qt::TabFocus))
                at = at->nextInFocusChain();
            if (!at || at == first)
                break;
        }
        for (OvControl* c : controls) {
            const QString name = QAccessible::queryAccessibleInterface(c)->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty()) << c->objectName().toStdString();
            EXPECT_TRUE(reached.contains(c)) << name.toStdString();
        }
        // A switch is named by its row, not by "on"/"off".
        EXPECT_EQ(QAccessible::queryAccessibleInterface(find("settingsNotify"))->text(QAccessible::Name),
                  isEn() ? "Notify about outages" : "Сообщать о сбоях");
        // The version line and the site link are the same widget class, so their roles must tell a
        // screen reader which is a button and which a link.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(find("settingsVersion"))->role(), QAccessible::Button);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(find("settingsSite"))->role(), QAccessible::Link);
    }
}

} // namespace
