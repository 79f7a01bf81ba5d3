#pragma once

#include "core/status/status_api.h"
#include "core/status/status_watch.h"
#include "features/background/hub_background.h"
#include "features/programs/programs.h"
#include "tests/features/programs/fakes.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace orvik::test {

// Stands in for the catalog service: a `loading` flag, its notification, refresh calls.
class FakeCatalogService : public QObject {
    Q_OBJECT
public:
    bool loading = false;
    int refreshCalls = 0;

    BackgroundCatalog catalog() {
        return BackgroundCatalog{[this] { return loading; }, [this] { ++refreshCalls; },
                                 [this](QObject* context, std::function<void()> onChange) {
                                     QObject::connect(this, &FakeCatalogService::changed, context,
                                                      std::move(onChange));
                                 }};
    }
    // A refresh as the service reports it: loading turns true, then false.
    void refreshRuns() {
        loading = true;
        emit changed();
        loading = false;
        emit changed();
    }

signals:
    void changed();
};

// Records what would have been shown.
class FakeNotifier : public Notifier {
public:
    struct Shown {
        QString title;
        QString body;
    };
    std::shared_ptr<std::vector<Shown>> shown = std::make_shared<std::vector<Shown>>();
    std::shared_ptr<std::function<void()>> onActivated = std::make_shared<std::function<void()>>();
    bool initResult = true;
    bool throwOnShow = false;

    bool init(std::function<void()> activated) override {
        *onActivated = std::move(activated);
        return initResult;
    }
    void show(const QString& title, const QString& body) override {
        if (throwOnShow)
            throw std::runtime_error("toast service gone");
        shown->push_back({title, body});
    }
};

// A status API that answers with whatever snapshot the test set (or fails without one).
class FakeStatusApi : public StatusApi {
public:
    std::optional<StatusSnapshot> snapshot;
    QCoro::Task<StatusSnapshot> status() override {
        if (!snapshot)
            throw std::runtime_error("offline");
        co_return *snapshot;
    }
    QCoro::Task<QList<HistoryDay>> history() override { co_return {}; }
    QCoro::Task<QList<Incident>> incidents() override { co_return {}; }
    QCoro::Task<QList<Probe>> probes() override { co_return {}; }
    QCoro::Task<> report(QString, QString, QList<NetResult>) override { co_return; }
};

// The background with every collaborator a fake: a programs controller over a fake feed
// and installer, the fake catalog service, a window, a notifier and a recorded exit.
struct BackgroundRig {
    TempDataDir dir;
    FakeFeed feed;
    std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
    Programs programs{feed.feed()};
    FakeCatalogService catalogService;
    FakeStatusApi statusApi;
    StatusWatch watch;
    FakeNotifier* notifier = nullptr; // owned by the background once made
    std::shared_ptr<std::vector<FakeNotifier::Shown>> shown;
    std::shared_ptr<std::function<void()>> activate;
    std::vector<int> exits;
    QWidget window;
    std::unique_ptr<HubBackground> background;

    struct Options {
        bool tray = false;          // a tray is there (offscreen: the toolkit's icon without a host)
        bool notifierWorks = true;
        std::chrono::milliseconds hour = std::chrono::hours(1);
        bool system = false;        // the real tray check and notification service instead
        QString trayIconAsset = QStringLiteral(":/assets/tray.ico");
    };

    BackgroundRig() : BackgroundRig(Options{}) {}
    explicit BackgroundRig(Options o) {
        const bool tray = o.tray;
        const bool notifierWorks = o.notifierWorks;
        const auto hour = o.hour;
        programs.installerSource = [this] { return installer; };
        programs.canUpdateSelf = [](const PlatformInstaller&) { return true; };
        programs.versionService = [] { return QStringLiteral("1.0.1+2"); };
        watch.api = &statusApi;
        window.resize(400, 300);

        HubBackground::Services s;
        s.programs = &programs;
        s.catalog = catalogService.catalog();
        s.watch = &watch;
        auto fake = std::make_unique<FakeNotifier>();
        fake->initResult = notifierWorks;
        notifier = fake.get();
        shown = fake->shown;
        activate = fake->onActivated;
        auto holder = std::make_shared<std::unique_ptr<FakeNotifier>>(std::move(fake));
        s.notifier = [holder]() -> std::unique_ptr<Notifier> { return std::move(*holder); };
        s.trayAvailable = [tray] { return tray; };
        if (o.system) {
            s.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
            s.notifier = [] { return makeSystemNotifier(QString()); };
            notifier = nullptr;
        }
        s.exitProcess = [this](int code) { exits.push_back(code); };
        s.hour = hour;
        s.trayIconAsset = o.trayIconAsset;
        background = std::make_unique<HubBackground>(std::move(s));
    }

    // Installed versions, then the catalog, then the background started.
    void start(const std::vector<std::pair<QString, QString>>& installed, std::vector<CatalogProduct> products) {
        for (const auto& [id, version] : installed)
            installer->setInstalled(id, version);
        feed.catalog = catalogOf(std::move(products));
        await(programs.init());
        await(background->init(&window));
    }
};

} // namespace orvik::test
