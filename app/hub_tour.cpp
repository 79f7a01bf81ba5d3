/*
 * Walks the running hub through the listed languages, widths and shown tabs, saving one picture
 * for each stop. runTour waits for the catalog, signs the owner in if asked, then drives the real
 * settings, window and navigation, and polls until nothing moves. The sign-in replaces the browser
 * with its own HTTP client. Everything runs as coroutines on the event loop, so the window or the
 * shell may go away during a wait and is checked again afterwards. A failure ends the run at once;
 * pictures already written stay.
 */
#include "app/hub_tour.h"

#include "app/hub_app.h"
#include "app/hub_shell.h"
#include "app/main_window.h"
#include "core/admin/admin_api.h"
#include "core/admin/owner_login.h"
#include "core/admin/owner_session.h"
#include "core/catalog/catalog_service.h"
#include "core/system/http.h"
#include "core/l10n/app_settings.h"
#include "core/state/hub_nav.h"
#include "features/common/hub_page.h"

#include <QAbstractAnimation>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace orvik {
namespace {

using namespace std::chrono_literals;

constexpr int tourHeight = 800;
// 720 and 719 lie on the two sides of the change from side to bottom navigation, so both forms are
// taken right at their limit.
const int tourWidths[] = {1280, 960, 720, 719, 400};
const char* const tourLanguages[] = {"ru", "en"};

// Searches the whole tree below root, but sees only animations that have a parent in it.
bool animating(const QWidget* root) {
    const auto animations = root->findChildren<QAbstractAnimation*>();
    return std::any_of(animations.begin(), animations.end(),
                       [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Running; });
}

int fail(const QString& line) {
    std::fprintf(stderr, "tour: %s\n", qPrintable(line));
    return 1;
}

// Not loading is also true before a load has begun, so a check time or an error is required as
// well. An error counts as settled: the tour then goes on with what the hub shows.
bool catalogSettled() {
    const CatalogService& c = CatalogService::instance();
    return !c.loading() && (c.checkedAt().has_value() || c.error().has_value());
}

// Plays the browser for a provider that signs the owner in without a page (the
// simulator's "auto" scenario): follows its redirects, on its own host or to the hub's
// loopback listener only, until the listener has had the answer.
QCoro::Task<bool> followSignInRedirects(QUrl url) {
    QNetworkAccessManager client;
    const QString providerHost = url.host();
    // At most five requests; a longer chain counts as failed.
    for (int hop = 0; hop < 5; ++hop) {
        QNetworkRequest request = vendorRequest(url);
        request.setTransferTimeout(10000);
        std::unique_ptr<QNetworkReply> reply(client.get(request));
        co_await reply.get();
        const QUrl next = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // A reply without a redirect target ends the walk, be it a page or a failed request.
        // Whether the owner is really signed in is decided by the session check in signInOwner.
        if (next.isEmpty())
            co_return true;
        // The target may be relative: "/next" keeps the scheme and host of the address it came
        // from.
        url = url.resolved(next);
        const bool loopback = url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
        // Checked before the next request goes out, and against the host of the first address, so
        // the permitted host does not shift from hop to hop.
        if (!loopback && !(url.scheme() == QLatin1String("https") && url.host() == providerHost))
            co_return false;
        if (loopback) {
            // The answer is not read, but it must be awaited: client and reply are locals, and
            // returning earlier would drop the request on its way to the listener.
            std::unique_ptr<QNetworkReply> last(client.get(vendorRequest(url)));
            co_await last.get();
            co_return true;
        }
    }
    co_return false;
}

// An empty result means success; otherwise it holds the reason. Exceptions from the sign-in become
// text here, so runTour has one kind of failure to handle.
QCoro::Task<std::optional<QString>> signInOwner() {
    try {
        OwnerLogin login;
        login.openBrowser = &followSignInRedirects;
        login.bringToFront = [] {};
        login.redirectWait = 15s;
        co_await login.signIn(AdminApi::instance());
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    if (!OwnerSession::instance().active())
        co_return QStringLiteral("no owner session after the sign-in");
    co_return std::nullopt;
}

} // namespace

std::optional<TourOptions> tourFromEnvironment() {
    const QString dir = qEnvironmentVariable("ORVIK_HUB_TOUR");
    // An unset and an empty variable read the same here, and both mean no tour.
    if (dir.isEmpty())
        return std::nullopt;
    TourOptions options{dir};
    options.signInOwner = qEnvironmentVariable("ORVIK_HUB_TOUR_OWNER") == QLatin1String("1");
    return options;
}

void useTemporaryDataDir() {
    // Static because QTemporaryDir removes its folder when destroyed; a local one would be gone on
    // return.
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvik-tour-XXXXXX"));
    if (dir->isValid())
        qputenv("LOCALAPPDATA", QFile::encodeName(dir->path()));
}

QCoro::Task<int> runTour(MainWindow* windowPtr, HubApp* appPtr, TourOptions options) {
    // Guarded pointers, because the widgets can be deleted during a co_await and a raw pointer
    // would not show it.
    QPointer<MainWindow> window(windowPtr);
    QPointer<HubApp> app(appPtr);
    if (!QDir().mkpath(options.dir))
        co_return fail(QStringLiteral("cannot create %1").arg(options.dir));
    const QDir out(options.dir);

    // The data first: the catalog refresh of start-up has finished or failed.
    QElapsedTimer clock;
    clock.start();
    while (!catalogSettled()) {
        if (clock.elapsed() > options.dataLimit.count())
            co_return fail(QStringLiteral("the catalog did not load within %1 s").arg(options.dataLimit.count() / 1000));
        co_await QCoro::sleepFor(50ms);
    }
    if (options.signInOwner) {
        if (const auto error = co_await signInOwner())
            co_return fail(QStringLiteral("the owner sign-in failed: %1").arg(*error));
    }
    if (!window || !app)
        co_return fail(QStringLiteral("the window went away"));
    // resize() does not go below the minimum size, so the limit set by applyOptions is lifted for
    // the narrow widths.
    window->setMinimumSize(1, 1);

    for (const char* lang : tourLanguages) {
        // A changed locale makes HubApp build a new shell, so the shell is fetched from app each
        // time and not kept across waits.
        AppSettings::instance().setLocale(QString::fromLatin1(lang));
        for (int width : tourWidths) {
            window->resize(width, tourHeight);
            clock.restart();
            // The shell's width is awaited as well as the window's, since the content follows the
            // window. A missing app or shell gets up to 5 s to appear; a vanished window ends the
            // loop and is reported below.
            while (window && (window->width() != width || !app || !app->shell() || app->shell()->width() != width)) {
                if (clock.elapsed() > 5000)
                    co_return fail(QStringLiteral("the window did not take the width %1").arg(width));
                co_await QCoro::sleepFor(20ms);
            }
            if (!window || !app)
                co_return fail(QStringLiteral("the window went away"));
            for (HubTab tab : app->shell()->shownTabs()) {
                HubNav::instance().open(tab);
                const QString name =
                    QStringLiteral("%1-%2-%3").arg(hubTabKey(tab), QString::fromLatin1(lang)).arg(width);
                // A moment for the page to start what it waits for, then until it is still.
                co_await QCoro::sleepFor(100ms);
                clock.restart();
                int still = 0;
                // Needs two quiet looks in a row, 50 ms apart, so a short gap between two
                // animations does not pass for the end: quiet, busy, quiet, quiet stops after the
                // fourth. The time limit is tested only on a busy look.
                while (still < 2) {
                    if (!window || !app || !app->shell())
                        co_return fail(QStringLiteral("the window went away"));
                    const bool busy = pageBusy(app->shell()->page()) || animating(window);
                    still = busy ? 0 : still + 1;
                    if (busy && clock.elapsed() > options.settleLimit.count())
                        co_return fail(QStringLiteral("%1 did not settle within %2 s")
                                           .arg(name)
                                           .arg(options.settleLimit.count() / 1000));
                    co_await QCoro::sleepFor(50ms);
                }
                const QString path = out.filePath(name + QStringLiteral(".png"));
                if (!window->grab().save(path))
                    co_return fail(QStringLiteral("cannot write %1").arg(path));
            }
        }
    }
    co_return 0;
}

} // namespace orvik
