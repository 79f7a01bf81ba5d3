#include "app/hub_tour.h"

#include "app/hub_app.h"
#include "app/hub_shell.h"
#include "app/main_window.h"
#include "core/catalog/catalog_service.h"
#include "core/l10n/app_settings.h"
#include "core/state/hub_nav.h"
#include "features/common/hub_page.h"

#include <QAbstractAnimation>
#include <QCoro/QCoroTimer>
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
const int tourWidths[] = {1280, 960, 720, 719, 400};
const char* const tourLanguages[] = {"ru", "en"};

bool animating(const QWidget* root) {
    const auto animations = root->findChildren<QAbstractAnimation*>();
    return std::any_of(animations.begin(), animations.end(),
                       [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Running; });
}

int fail(const QString& line) {
    std::fprintf(stderr, "tour: %s\n", qPrintable(line));
    return 1;
}

bool catalogSettled() {
    const CatalogService& c = CatalogService::instance();
    return !c.loading() && (c.checkedAt().has_value() || c.error().has_value());
}

} // namespace

std::optional<TourOptions> tourFromEnvironment() {
    const QString dir = qEnvironmentVariable("ORVIK_HUB_TOUR");
    if (dir.isEmpty())
        return std::nullopt;
    return TourOptions{dir};
}

void useTemporaryDataDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvik-tour-XXXXXX"));
    if (dir->isValid())
        qputenv("LOCALAPPDATA", QFile::encodeName(dir->path()));
}

QCoro::Task<int> runTour(MainWindow* windowPtr, HubApp* appPtr, TourOptions options) {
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
    if (!window || !app)
        co_return fail(QStringLiteral("the window went away"));
    window->setMinimumSize(1, 1);

    for (const char* lang : tourLanguages) {
        AppSettings::instance().setLocale(QString::fromLatin1(lang));
        for (int width : tourWidths) {
            window->resize(width, tourHeight);
            clock.restart();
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
