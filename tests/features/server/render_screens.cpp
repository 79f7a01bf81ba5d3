// server-settings-render OUT: the Server and Settings pages with scripted data, offscreen,
// in Russian and English at the widths the hub supports, as PNG files in OUT. A developer's
// look at the screens without the running hub.
#include "core/admin/admin_api.h"
#include "core/admin/owner_session.h"
#include "core/l10n/app_settings.h"
#include "core/system/app_paths.h"
#include "core/theme/theme.h"
#include "core/ui/obsidian_background.h"
#include "core/ui/ov_toast.h"
#include "features/server/server_page.h"
#include "features/settings/autostart.h"
#include "features/settings/settings_page.h"
#include "features/settings/tap_text.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

using namespace orvik;

namespace {

// Handed to OwnerSession in main for both of its byte transforms, so the bytes it puts through
// them come back unchanged.
QByteArray identity(const QByteArray& b) { return b; }

// Runs a nested event loop for ms milliseconds, so timers, layout and the pages' loads go on
// meanwhile; a plain sleep would hold them all up.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Answers without a network. The two flags are read when server() is called, so main sets them
// before it builds the page, and shoot deletes that page before the next round changes them.
class ScriptedApi : public AdminApi {
public:
    bool lowBalance = false;
    bool failing = false;
    QCoro::Task<ServerInfo> server() override {
        // Thrown inside a coroutine, so the error is kept in the task and comes out where the
        // caller awaits it, not at the call.
        if (failing)
            throw std::runtime_error("down");
        ServerInfo s;
        s.ip = "203.0.113.7";
        s.ipChangedAt = QDateTime::currentDateTimeUtc().addDays(-22);
        s.uptime = std::chrono::seconds(86400 * 12 + 3600 * 5 + 60 * 7);
        s.cpuPct = 12.5;
        s.memPct = 41.2;
        s.diskPct = 63;
        // 35 is below the 150 price of one IP change, while 950.5 covers six of them (900).
        s.balanceRub = lowBalance ? std::optional<double>(35) : std::optional<double>(950.5);
        s.ipChangePriceRub = 150;
        s.units = {UnitState{"xray", {"Туннель VPN", "VPN tunnel"}, UnitRun::running},
                   UnitState{"orvik-mail", {"Почтовый сервер", "Mail server"}, UnitRun::failed},
                   UnitState{"notes-sync", {"Синхронизация заметок", "Notes sync"}, UnitRun::slow},
                   UnitState{"mtproto", {"Telegram-прокси", "Telegram proxy"}, UnitRun::inactive},
                   UnitState{"orvik-id", {"Orvik ID", "Orvik ID"}, UnitRun::running}};
        co_return s;
    }
    QCoro::Task<QList<LogLine>> log() override {
        QList<LogLine> lines;
        const char* texts[] = {"xray: restarted by the owner", "mail: postfix exited with status 1",
                               "notes-sync: queue 120 items, slower than usual", "rkn-check: all hosts reachable",
                               "balance: 950.50 RUB"};
        const char* levels[] = {"info", "error", "warn", "info", "info"};
        // Thirty lines at ten-minute steps back from now, newest first. One index picks text and
        // level, so they stay paired: i = 6 gives 6 % 5 = 1, the mail line as an error.
        for (int i = 0; i < 30; ++i)
            lines << LogLine{QDateTime::currentDateTimeUtc().addSecs(-600 * i), levels[i % 5], texts[i % 5]};
        co_return lines;
    }
    QCoro::Task<ActionResult> restart(QString) override { co_return ActionResult{true, {"Готово", "Done"}}; }
    QCoro::Task<ActionResult> changeIp(std::int64_t) override { co_return ActionResult{true, {"Готово", "Done"}}; }
    QCoro::Task<ActionResult> rknCheck() override { co_return ActionResult{true, {"Готово", "Done"}}; }
    // Not a coroutine, as the body has no co_return: the exception leaves at the call itself.
    QCoro::Task<OwnerAuth> signIn(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<> signOut() override { co_return; }
};

// Counts saves that succeeded. A full run is 2 languages, 5 widths and 5 kinds of page, so 50.
int g_written = 0;

// Takes ownership of page and deletes it before returning. The page must be a PageFrame, since the
// cast below is unchecked.
void shoot(QWidget* page, const QString& path, int width) {
    ObsidianBackground window(page);
    OvToastHost::install(&window);
    window.resize(width, 900);
    window.show();
    settle(300);
    auto* frame = static_cast<PageFrame*>(page);
    // Measured after the first settle, when the page has its final width and its data. A hint of
    // 1500 gives a window 1540 high; a hint of 700 gives 900.
    const int full = std::max(900, frame->widget()->sizeHint().height() + 40);
    window.resize(width, full);
    settle(300);
    if (window.grab().save(path))
        ++g_written;
    // The page leaves the window before it is deleted, so the window, destroyed after it, no
    // longer holds it as a child.
    window.setChild(nullptr);
    page->setParent(nullptr);
    delete page;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which loads the platform plugin in its constructor. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: server-settings-render OUT\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir data;
    // Set before AppPaths::init, so paths taken from these variables lead into the temporary
    // directory, which is removed when main ends.
    qputenv("LOCALAPPDATA", data.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", data.path().toLocal8Bit());
    QCoro::waitFor(AppPaths::init());
    AppSettings::instance().load();
    applyOrvikTheme();
    ScriptedApi api;
    Autostart autostart("/opt/orvik/OrvikHub");
    OwnerSession session(identity, identity);
    for (const QString lang : {"ru", "en"}) {
        AppSettings::instance().setLocale(lang);
        // 720 and 719 are one pixel apart, to show a layout change between them.
        for (int width : {1280, 960, 720, 719, 400}) {
            const QString suffix = QStringLiteral("-%1-%2.png").arg(lang).arg(width);
            for (const char* kind : {"settings", "settings-owner"}) {
                // The session is shared by every round, so it is cleared here; otherwise the owner
                // of the previous round would still be signed in for "settings".
                session.clear();
                if (QByteArray(kind) == "settings-owner")
                    session.start("ohs_x", QDateTime::currentDateTimeUtc().addSecs(3600), "Анна Владелец");
                SettingsPage::Deps d;
                d.session = &session;
                d.api = &api;
                d.autostart = &autostart;
                d.versionText = [] { return QStringLiteral("1.0.1"); };
                d.autoUpdateRow = true;
                shoot(new SettingsPage(d), out + "/" + kind + suffix, width);
            }
            for (const char* kind : {"server", "server-low", "server-error"}) {
                // Both flags are assigned in each round, so "server" also resets what
                // "server-error" left behind in the round before.
                api.lowBalance = QByteArray(kind) == "server-low";
                api.failing = QByteArray(kind) == "server-error";
                shoot(new ServerPage(std::make_unique<ServerController>(api)), out + "/" + kind + suffix, width);
            }
        }
    }
    std::printf("%d files\n", g_written);
    return 0;
}
