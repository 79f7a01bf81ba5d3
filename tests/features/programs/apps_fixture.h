/*
 * Turns short product specs into a catalog document, serves it with its signature over local
 * HTTPS, and lets the real catalog service and programs controller work on the result. The
 * server's handlers read the world's fields at the time of each request, so a test first changes
 * bytes, offline or delayMs and then refreshes; publish does both steps for a new catalog.
 * Building a world changes the process-wide endpoints, and its destructor puts back the saved ones
 * and sets Russian, so worlds should follow one another, not overlap.
 */
#pragma once

// The Apps and News screens' world in one process: the real catalog service fetching a
// catalog signed in the test from a TLS server on 127.0.0.1, and the real programs
// controller over a scripted fake installer.

#include "core/catalog/catalog_service.h"
#include "core/l10n/app_settings.h"
#include "core/system/endpoints.h"
#include "core/system/json.h"
#include "features/programs/programs.h"
#include "tests/core/catalog/test_signer.h"
#include "tests/features/programs/fakes.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace orvik::test {

// An aggregate filled by position, so the field order is part of its use: {"2.3.1", "2026-11-28",
// true, 4823117} sets version, date, admin and size and leaves the digest at its 64 characters.
struct ReleaseSpec {
    QString version;
    QString date = QStringLiteral("2026-12-01");
    bool admin = false;
    qint64 size = 1572864; // 1.5 MB
    QString sha256 = QString(64, QLatin1Char('b'));
};

// Leaving out a changelog gives the one-line default, while an explicit {} gives an empty list;
// tests use the latter for a release without notes.
struct ProductSpec {
    QString id;
    QString name;
    std::optional<ReleaseSpec> windows;
    std::optional<ReleaseSpec> android = std::nullopt;
    QStringList changelogRu = {QStringLiteral("Исправления")};
    QStringList changelogEn = {QStringLiteral("Fixes")};
};

// A catalog document with these products, under the key "test-key".
inline QByteArray catalogDocument(const std::vector<ProductSpec>& products,
                                  const QString& issuedAt = QStringLiteral("2026-12-20T09:00:00Z")) {
    OrderedJson root;
    root["format"] = 1;
    root["issuedAt"] = issuedAt.toStdString();
    root["keyId"] = "test-key";
    root["products"] = OrderedJson::array();
    // Starts at 10 so that the suffix has two digits and completes the last group of the GUID: the
    // first Windows build ends in 3310, the next in 3311. It holds for 90 Windows builds, up to
    // 99.
    int n = 10;
    for (const ProductSpec& p : products) {
        // Names follow "id-version.ext", for example "vpn-3.9.0.exe". The host is localhost, the
        // same value AppsWorld sets as the vendor domain.
        const auto file = [&](const QString& name, const ReleaseSpec& release) {
            OrderedJson f;
            const qint64 size = release.size;
            f["name"] = name.toStdString();
            f["url"] = ("https://localhost/downloads/" + name).toStdString();
            f["sha256"] = release.sha256.toStdString();
            f["size"] = size;
            return f;
        };
        OrderedJson j;
        j["id"] = p.id.toStdString();
        j["name"] = p.name.toStdString();
        j["description"] = {{"ru", ("Описание " + p.name).toStdString()}, {"en", ("About " + p.name).toStdString()}};
        OrderedJson changelog;
        // Both arrays are created up front so that an empty changelog is still written as [] under
        // its key.
        changelog["ru"] = OrderedJson::array();
        changelog["en"] = OrderedJson::array();
        for (const QString& line : p.changelogRu)
            changelog["ru"].push_back(line.toStdString());
        for (const QString& line : p.changelogEn)
            changelog["en"].push_back(line.toStdString());
        j["changelog"] = changelog;
        // A platform without a release is left out of the document entirely, not written as null.
        if (p.windows) {
            OrderedJson w;
            w["appId"] = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C33%1}").arg(n++).toStdString();
            w["exe"] = (p.id + ".exe").toStdString();
            w["version"] = p.windows->version.toStdString();
            w["date"] = p.windows->date.toStdString();
            w["admin"] = p.windows->admin;
            w["installer"] = file(p.id + "-" + p.windows->version + ".exe", *p.windows);
            j["windows"] = w;
        }
        if (p.android) {
            OrderedJson a;
            a["package"] = ("com.orvik." + p.id).toStdString();
            a["version"] = p.android->version.toStdString();
            a["date"] = p.android->date.toStdString();
            a["apk"] = file(p.id + "-" + p.android->version + ".apk", *p.android);
            j["android"] = a;
        }
        root["products"].push_back(j);
    }
    return dumpCompact(root);
}

class AppsWorld {
public:
    AppsWorld() {
        TestTls::trustInHub();
        // Starts from a copy of the current endpoints and changes two fields, so the others keep
        // their values.
        Endpoints e = Endpoints::current();
        e.vendorDomain = QStringLiteral("localhost");
        e.catalogBase = server.baseUrl() + QStringLiteral("downloads/");
        Endpoints::setCurrent(e);
        server.route("/downloads/catalog.json", [this](const TestRequest&) {
            TestResponse r = TestResponse::json(bytes, offline ? 503 : 200);
            r.delayMs = delayMs;
            return r;
        });
        // Signed anew on each request over the current bytes, so the signature matches whatever
        // catalog.json serves after a publish.
        server.route("/downloads/catalog.json.sig", [this](const TestRequest&) {
            TestResponse r = TestResponse::text(signer.signatureText(bytes).toUtf8(), offline ? 503 : 200);
            r.delayMs = delayMs;
            return r;
        });
        // The hooks are set before init() runs. The source returns the shared pointer held by the
        // world, so a test scripts the very installer the controller uses.
        programs.installerSource = [this] { return installer; };
        programs.canUpdateSelf = [](const PlatformInstaller&) { return true; };
        programs.versionService = [] { return QStringLiteral("1.0.1+2"); };
        test::await(programs.init());
    }
    ~AppsWorld() {
        AppSettings::instance().setLocale(QStringLiteral("ru"));
        Endpoints::setCurrent(saved);
    }

    // Serves these products and waits for a refresh that accepts them.
    void publish(const std::vector<ProductSpec>& products,
                 const QString& issuedAt = QStringLiteral("2026-12-20T09:00:00Z")) {
        // Must come before the refresh, whose requests read these bytes.
        bytes = catalogDocument(products, issuedAt);
        test::await(service.refresh());
    }
    void setLanguage(const QString& lang) { AppSettings::instance().setLocale(lang); }

    // Initialized before the constructor body replaces the endpoints, so it holds the values to
    // put back.
    Endpoints saved = Endpoints::current();
    TempDataDir dir;
    TestSigner signer;
    TestHttpsServer server;
    QByteArray bytes;
    bool offline = false; // both files answer 503
    int delayMs = 0;
    CatalogService service;
    std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
    // Declared after the service because it is built from it; it is also destroyed first.
    Programs programs{CatalogFeed::of(service)};
};

} // namespace orvik::test
