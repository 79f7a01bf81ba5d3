#pragma once

#include "core/catalog/catalog.h"
#include "core/install/platform_installer.h"
#include "features/programs/catalog_feed.h"

#include <QCoro/QCoroSignal>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <ostream>

// Readable test output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orvik::test {

// A catalog product with a Windows build at `windows` (none: no Windows build).
inline CatalogProduct product(const QString& id, std::optional<QString> windows, bool admin = false,
                              std::optional<QString> android = std::nullopt) {
    CatalogProduct p;
    p.id = id;
    p.name = QStringLiteral("Orvik ") + id;
    p.description = LocalText{QStringLiteral("о ") + id, QStringLiteral("about ") + id};
    const ReleaseFile file{id + QStringLiteral(".bin"), QUrl(QStringLiteral("https://orvik.example/") + id), 10,
                           QString(64, QLatin1Char('a'))};
    if (windows)
        p.windows = WindowsRelease{SemVer::parse(*windows), QStringLiteral("2026-11-19"),
                                   QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"), id + QStringLiteral(".exe"),
                                   admin, file};
    if (android)
        p.android = AndroidRelease{SemVer::parse(*android), QStringLiteral("2026-11-19"), file};
    return p;
}

inline std::shared_ptr<const Catalog> catalogOf(std::vector<CatalogProduct> products) {
    auto c = std::make_shared<Catalog>();
    c->issuedAt = QDateTime::currentDateTimeUtc();
    c->products = std::move(products);
    return c;
}

// Stands in for the catalog service: holds a catalog object and notifies on `publish`.
class FakeFeed : public QObject {
    Q_OBJECT
public:
    std::shared_ptr<const Catalog> catalog;

    void publish(std::shared_ptr<const Catalog> c) {
        catalog = std::move(c);
        emit changed();
    }
    CatalogFeed feed() {
        return CatalogFeed{[this] { return catalog; },
                           [this](QObject* context, std::function<void()> onChange) {
                               QObject::connect(this, &FakeFeed::changed, context, std::move(onChange));
                           }};
    }

signals:
    void changed();
};

// Opened by the test to let a held install go on.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// An installer scripted per product id. Every call is recorded in `calls` as
// "<operation>:<id>". An install reports `download`, then `verify`, `install` and, on
// success, `done`; a held install waits inside its download until `release(id)`, and
// stops there with DownloadFailed "отменено" when its cancel signal fired. A successful
// install makes the product installed at its catalog version.
class FakeInstaller : public PlatformInstaller {
public:
    QMap<QString, std::optional<InstalledInfo>> installedById; // what `installed` answers
    QSet<QString> unsupported;                                  // `supports` false
    QSet<QString> installedThrows;                              // `installed` fails
    QMap<QString, std::exception_ptr> failures;                 // install/installSelf/uninstall/launch fail with it
    QSet<QString> held;                                         // installs that wait for release()
    QStringList calls;
    bool windowsReleases = true;                                // installsWindowsReleases()
    QMap<QString, InstallProgress> progressOf;                  // callbacks of the running installs
    QMap<QString, QString> digestOf;                            // the installer digest each install got
    QMap<QString, InstallStepCallback> stepOf;

    void setInstalled(const QString& id, std::optional<QString> version) {
        installedById[id] = InstalledInfo{version ? SemVer::tryParse(*version) : std::nullopt};
    }
    void release(const QString& id) { _gate(id).open(); }

    bool installsWindowsReleases() const override { return windowsReleases; }
    bool supports(const CatalogProduct& p) const override { return p.windows && !unsupported.contains(p.id); }

    QCoro::Task<std::optional<InstalledInfo>> installed(CatalogProduct p) override {
        calls << QStringLiteral("installed:") + p.id;
        if (installedThrows.contains(p.id))
            throw std::runtime_error("registry");
        co_return installedById.value(p.id);
    }

    QCoro::Task<> install(CatalogProduct p, InstallCancel cancel, InstallProgress onProgress,
                          InstallStepCallback onStep) override {
        calls << QStringLiteral("install:") + p.id;
        digestOf[p.id] = p.windows->installer.sha256;
        progressOf[p.id] = onProgress;
        stepOf[p.id] = onStep;
        onStep(InstallStep::download);
        if (held.contains(p.id)) {
            Gate& gate = _gate(p.id);
            co_await qCoro(&gate, &Gate::opened);
            if (cancel && cancel->isCancelled())
                throw DownloadFailed(QStringLiteral("отменено"));
        }
        onProgress(p.windows->installer.size, p.windows->installer.size);
        onStep(InstallStep::verify);
        onStep(InstallStep::install);
        if (const auto f = failures.value(p.id))
            std::rethrow_exception(f);
        installedById[p.id] = InstalledInfo{p.windows->version};
        onStep(InstallStep::done);
    }

    QCoro::Task<> installSelf(CatalogProduct p, InstallProgress onProgress, InstallStepCallback onStep) override {
        calls << QStringLiteral("installSelf:") + p.id;
        progressOf[p.id] = onProgress;
        stepOf[p.id] = onStep;
        onStep(InstallStep::download);
        if (held.contains(p.id)) {
            Gate& gate = _gate(p.id);
            co_await qCoro(&gate, &Gate::opened);
        }
        onProgress(p.windows->installer.size, p.windows->installer.size);
        onStep(InstallStep::verify);
        onStep(InstallStep::install);
        if (const auto f = failures.value(p.id))
            std::rethrow_exception(f);
    }

    QCoro::Task<> launch(CatalogProduct p) override {
        calls << QStringLiteral("launch:") + p.id;
        if (const auto f = failures.value(p.id))
            std::rethrow_exception(f);
        co_return;
    }

    QCoro::Task<> uninstall(CatalogProduct p) override {
        calls << QStringLiteral("uninstall:") + p.id;
        if (held.contains(p.id)) {
            Gate& gate = _gate(p.id);
            co_await qCoro(&gate, &Gate::opened);
        }
        if (const auto f = failures.value(p.id))
            std::rethrow_exception(f);
        installedById.remove(p.id);
    }

private:
    Gate& _gate(const QString& id) {
        auto& g = _gates[id];
        if (!g)
            g = std::make_shared<Gate>();
        return *g;
    }
    QMap<QString, std::shared_ptr<Gate>> _gates;
};

} // namespace orvik::test
