/*
 * Starts the hub through hubMain with a signed catalog already in the cache and a newer one on a
 * local HTTPS server. When hubMain completes, the cached catalog must be present and a refresh
 * must still be running; the test then waits for that refresh and compares the new object and the
 * cache files. The cache and the routes have to be ready before the start.
 */
#include "app/hub_main.h"
#include "app/main_window.h"
#include "core/catalog/catalog_service.h"
#include "core/system/app_paths.h"
#include "tests/core/catalog/sample_catalog.h"
#include "tests/core/catalog/test_signer.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

QByteArray catalogIssuedAt(const char* issuedAt) {
    Json doc = test::sampleCatalogJson();
    doc["issuedAt"] = issuedAt;
    return QByteArray::fromStdString(doc.dump(2));
}

// A file that cannot be opened reads as empty, which never equals the non-empty bytes expected
// below.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Start-up takes the cached catalog before it returns, then refreshes behind the window.
TEST(CatalogStartUp, LoadsTheCacheThenRefreshesInTheBackground) {
    test::TempDataDir dir;
    test::TestSigner signer;
    test::TestTls::trustInHub();
    test::TestHttpsServer server;
    Endpoints e = Endpoints::current();
    e.catalogBase = server.url("downloads/").toString();
    Endpoints::setCurrent(e);

    const QByteArray cachedBytes = catalogIssuedAt("2026-11-20T07:00:00Z");
    {
        // Both files close at the end of this block, so their buffered content is on disk before
        // start-up reads it.
        QFile c(dir.file("catalog.json"));
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write(cachedBytes);
        QFile s(dir.file("catalog.json.sig"));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(signer.signatureText(cachedBytes).toLatin1());
    }
    // Two days newer than the cached document, so it passes the freshness check against it.
    const QByteArray fresh = catalogIssuedAt("2026-11-22T07:00:00Z");
    const QByteArray freshSig = signer.signatureText(fresh).toLatin1() + "\n";
    server.route("/downloads/catalog.json", [=](const test::TestRequest&) {
        auto r = test::TestResponse::json(fresh);
        // Keeps the refresh in flight long enough for the test to see the cached catalog and
        // loading() before the new one arrives.
        r.delayMs = 300;
        return r;
    });
    server.route("/downloads/catalog.json.sig", [=](const test::TestRequest&) { return test::TestResponse::text(freshSig); });

    AppPaths::_resetForTests();
    test::await(hubMain({"--minimized"}));
    CatalogService& service = CatalogService::instance();
    ASSERT_TRUE(service.catalog()) << "the cache was not loaded during start-up";
    const auto fromCache = service.catalog();
    EXPECT_EQ(fromCache->issuedAt, QDateTime(QDate(2026, 11, 20), QTime(7, 0), QTimeZone::utc()));
    ASSERT_TRUE(service.loading()) << "the refresh was not started";

    QSignalSpy spy(&service, &CatalogService::changed);
    // wait() runs the event loop the refresh needs. The condition is read again after each signal,
    // and five seconds without one fail the test instead of hanging it.
    while (service.loading())
        ASSERT_TRUE(spy.wait(5000));
    EXPECT_FALSE(service.error());
    ASSERT_TRUE(service.catalog());
    EXPECT_NE(service.catalog(), fromCache);
    EXPECT_EQ(contents(dir.file("catalog.json")), fresh);
    EXPECT_EQ(contents(dir.file("catalog.json.sig")), freshSig.trimmed()); // the verified text

    // Deleted while the server and the data directory declared above still exist.
    delete &MainWindow::instance();
}

} // namespace
