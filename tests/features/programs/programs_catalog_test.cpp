// The real catalog service and the programs controller together, against a signed catalog
// served over TLS on 127.0.0.1, with a fake installer reporting the installed versions.
#include "core/catalog/catalog_service.h"
#include "core/system/endpoints.h"
#include "features/programs/programs.h"
#include "tests/core/catalog/test_signer.h"
#include "tests/features/programs/fakes.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// The hash is reduced to 10..99, so it adds exactly two digits and the appId keeps its GUID
// length. That first arg() uses up %1, which lets the four-string arg() fill %2 to %5 in one pass:
// for ("vpn", "2.4.0", true) the exe is vpn.exe and the installer vpn-2.4.0.exe.
QByteArray releaseJson(const QString& id, const QString& version, bool admin) {
    return QStringLiteral(R"({ "appId": "{3F2504E0-4F89-11D3-9A0C-0305E82C33%1}", "exe": "%2.exe",
        "version": "%3", "date": "2026-12-01", "admin": %4,
        "installer": { "name": "%2-%3.exe", "url": "https://localhost/downloads/%2-%3.exe",
                       "sha256": "%5", "size": 1048576 } })")
        .arg(qHash(id) % 90 + 10)
        .arg(id, version, admin ? QStringLiteral("true") : QStringLiteral("false"), QString(64, QLatin1Char('b')))
        .toUtf8();
}

// The windows argument is pasted in as raw JSON, a release object or null. It is added after the
// formatting, so a percent sign in it is not taken for a placeholder.
QByteArray productJson(const QString& id, const QString& name, const QByteArray& windows) {
    return QStringLiteral(R"({ "id": "%1", "name": "%2", "description": { "ru": "Описание", "en": "About" },
        "changelog": { "ru": ["Исправления"], "en": ["Fixes"] }, "windows": )")
               .arg(id, name)
               .toUtf8() +
           windows + "}";
}

// A catalog with the hub at 1.2.0 (newer than the running 1.0.1+2), three programs with a
// Windows build and one without.
QByteArray updatesCatalog() {
    return "{ \"format\": 1, \"issuedAt\": \"2026-12-20T09:00:00Z\", \"keyId\": \"test-key\", \"products\": [" +
           productJson("hub", "Orvik Hub", releaseJson("hub", "1.2.0", false)) + "," +
           productJson("vpn", "Orvik VPN", releaseJson("vpn", "2.4.0", true)) + "," +
           productJson("notes", "Orvik Notes", releaseJson("notes", "1.10.0", false)) + "," +
           productJson("mail", "Orvik Mail", releaseJson("mail", "3.0.0", false)) + "," +
           productJson("id", "Orvik ID", "null") + "]}";
}

// Members are constructed in the order declared, so saved holds the endpoints from before the
// constructor body replaces them. programs comes last because its feed is built from service; it
// is also destroyed first, while the service and the installer still exist.
class ProgramsWithCatalogService : public ::testing::Test {
protected:
    ProgramsWithCatalogService() {
        test::TestTls::trustInHub();
        Endpoints e = Endpoints::current();
        e.vendorDomain = QStringLiteral("localhost");
        e.catalogBase = server.baseUrl() + QStringLiteral("downloads/");
        Endpoints::setCurrent(e);

        // Both handlers run per request and read the fixture's fields at that moment, so the
        // signature matches whatever bytes holds, and a test can make the signature request alone
        // fail by changing sigStatus.
        server.route("/downloads/catalog.json", [this](const test::TestRequest&) { return test::TestResponse::json(bytes); });
        server.route("/downloads/catalog.json.sig", [this](const test::TestRequest&) {
            return test::TestResponse::text(signer.signatureText(bytes).toUtf8(), sigStatus);
        });

        programs.installerSource = [this] { return installer; };
        programs.canUpdateSelf = [](const PlatformInstaller&) { return true; };
        // Against the catalog, 2.3.9 is behind 2.4.0 and 3.0.0 is equal. 1.9.0 is behind 1.10.0 by
        // number, though a text comparison would order them the other way.
        installer->setInstalled("vpn", "2.3.9");
        installer->setInstalled("notes", "1.9.0");
        installer->setInstalled("mail", "3.0.0");
    }
    ~ProgramsWithCatalogService() override { Endpoints::setCurrent(saved); }

    // The fake logs its queries by program, so counting the entries of one program counts the
    // scans.
    int scans() const { return int(installer->calls.count("installed:vpn")); }

    Endpoints saved = Endpoints::current();
    test::TempDataDir dir;
    test::TestSigner signer;
    test::TestHttpsServer server;
    QByteArray bytes = updatesCatalog();
    int sigStatus = 200;
    CatalogService service;
    std::shared_ptr<test::FakeInstaller> installer = std::make_shared<test::FakeInstaller>();
    Programs programs{CatalogFeed::of(service)};
};

TEST_F(ProgramsWithCatalogService, ARefreshedCatalogGivesRowsPhasesAndUpdates) {
    test::await(programs.init());
    EXPECT_EQ(programs.versionText(), "1.0.1");
    // No catalog has been accepted yet, so init() had nothing to scan.
    EXPECT_FALSE(programs.scanned());

    test::await(service.refresh());
    ASSERT_TRUE(service.catalog()) << service.error().value_or("").toStdString();
    ASSERT_TRUE(programs.scanned());

    QStringList rows;
    for (const CatalogProduct& p : programs.products()) {
        const RowPhase phase = programs.stateOf(p).phase;
        rows << p.id + QLatin1Char('=') +
                    (phase == RowPhase::update   ? "update"
                     : phase == RowPhase::latest ? "latest"
                     : phase == RowPhase::unavailable ? "unavailable"
                                                      : "other");
    }
    // The hub is absent from products(); its own update is read through selfUpdate() instead.
    EXPECT_EQ(rows, QStringList({"vpn=update", "notes=update", "mail=latest", "id=unavailable"}));
    EXPECT_EQ(programs.supportedCount(), 3);
    EXPECT_EQ(programs.installedCount(), 3);
    ASSERT_TRUE(programs.selfUpdate());
    EXPECT_EQ(programs.selfUpdate()->windows->version, (SemVer{1, 2, 0}));
    // Two program updates, vpn and notes, plus the hub's own.
    EXPECT_EQ(programs.updateCount(), 3);
    // Only the per-user update may install without asking.
    const auto candidates = Programs::autoCandidates(programs.updates(), programs.failedAuto());
    // vpn has an update too, but its release needs administrator rights, so it drops out.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].id, "notes");
}

TEST_F(ProgramsWithCatalogService, EverySuccessfulRefreshRescansAndAFailedOneDoesNot) {
    test::await(programs.init());
    test::await(service.refresh());
    ASSERT_EQ(scans(), 1);

    installer->setInstalled("vpn", "2.4.0"); // updated outside the hub meanwhile
    test::await(service.refresh());          // same bytes, a new catalog object
    EXPECT_EQ(scans(), 2);
    EXPECT_EQ(programs.stateOf(programs.products()[0]).phase, RowPhase::latest);
    // notes and the hub remain; vpn left the count because the rescan read its new version.
    EXPECT_EQ(programs.updateCount(), 2);

    // The catalog itself is still served. Without its signature the refresh fails, and the rows
    // and counts of the last accepted catalog stay.
    sigStatus = 404;
    test::await(service.refresh());
    ASSERT_TRUE(service.error());
    EXPECT_EQ(scans(), 2);
    EXPECT_EQ(programs.updateCount(), 2);
}

} // namespace

namespace {

TEST_F(ProgramsWithCatalogService, AtStartUpTheRowsComeFromTheCachedCatalog) {
    test::await(service.refresh()); // writes the cache
    ASSERT_TRUE(service.catalog());

    // The next start, without network: loadCache, then init.
    server.dropConnections();
    CatalogService next;
    // This must finish before init(): init() scans a catalog that is already there, while without
    // one it leaves scanned() false, as the first test shows.
    test::await(next.loadCache());
    Programs restarted{CatalogFeed::of(next)};
    restarted.installerSource = programs.installerSource;
    restarted.canUpdateSelf = programs.canUpdateSelf;
    test::await(restarted.init());
    EXPECT_TRUE(restarted.scanned());
    // Four rows, because the fifth catalog product is the hub.
    EXPECT_EQ(restarted.products().size(), 4u);
    EXPECT_EQ(restarted.updateCount(), 3);
}

} // namespace
