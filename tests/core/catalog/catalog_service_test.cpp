/*
 * Runs a catalog service against a local HTTPS server and a temporary data directory, and compares
 * what it holds with the bytes served. A test builds a catalog document, signs those exact bytes,
 * routes them with their signature, awaits refresh() or loadCache(), then looks at the catalog,
 * the error text, checkedAt, the notifications and the two cache files. The fixture keeps these
 * parts together for one test and points the global Endpoints at its server before the test body
 * runs. Failing input is expected to leave the previous catalog and cache as they were.
 */
#include "core/catalog/catalog_service.h"
#include "core/l10n/app_settings.h"
#include "tests/core/catalog/sample_catalog.h"
#include "tests/core/catalog/test_signer.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// The Russian text expected when a download or the cache write fails. A document that arrives
// whole but is refused gives a rejection() text instead.
const char* kGeneric = "Не удалось обновить каталог, проверьте интернет";

// The signature covers the bytes, not the fields, so a change of date or key id needs a new
// signature over the returned text. The key id "other" is refused as unknown even though the same
// signer signs it.
QByteArray catalogIssuedAt(const char* issuedAt, const char* keyId = "test-key") {
    Json doc = test::sampleCatalogJson();
    doc["issuedAt"] = issuedAt;
    doc["keyId"] = keyId;
    return QByteArray::fromStdString(doc.dump(1));
}

// Returning destroys the QFile, which flushes and closes it before the service reads the path. A
// failed open or a short write gives false.
bool writeTo(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::string rejection(const char* reason) {
    return std::string("Каталог не прошёл проверку подписи, установка отключена (") + reason + ")";
}

class CatalogServiceTest : public ::testing::Test {
protected:
    // The members exist by now, so the server's address is known. Only catalogBase changes in the
    // copy, which keeps the vendor domain set by SampleEndpoints; that guard later restores the
    // whole of Endpoints.
    void SetUp() override {
        test::TestTls::trustInHub();
        Endpoints e = Endpoints::current();
        e.catalogBase = server.url("downloads/").toString();
        Endpoints::setCurrent(e);
        QObject::connect(&service, &CatalogService::changed, [this] { seen.push_back(service.loading()); });
    }

    // The handlers capture copies because they run later, when the arguments are gone. Calling
    // this again replaces the answers for both paths, which lets a test go from a good catalog to
    // a bad one.
    void serve(const QByteArray& bytes, const QByteArray& signature, int catalogStatus = 200, int signatureStatus = 200) {
        server.route("/downloads/catalog.json", [=](const test::TestRequest&) {
            return test::TestResponse::json(bytes, catalogStatus);
        });
        server.route("/downloads/catalog.json.sig", [=](const test::TestRequest&) {
            return test::TestResponse::text(signature, signatureStatus);
        });
    }
    // The newline makes the service deal with whitespace around the signature: it has to verify
    // and cache the trimmed text.
    void serveSigned(const QByteArray& bytes) { serve(bytes, signer.signatureText(bytes).toLatin1() + "\n"); }

    // nullopt means the file cannot be opened, which is distinct from an empty file, so a
    // comparison can also demand that a file is absent.
    std::optional<QByteArray> cached(const char* name) const {
        QFile f(dir.file(QString::fromLatin1(name)));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }
    std::string errorText() const { return service.error().value_or(QString()).toStdString(); }

    test::TempDataDir dir;
    test::SampleEndpoints endpoints;
    test::TestSigner signer;
    test::TestHttpsServer server;
    CatalogService service;
    std::vector<bool> seen; // loading() at each notification
};

TEST_F(CatalogServiceTest, ARefreshFetchesBothFilesAtOnceVerifiesAndCachesThem) {
    const QByteArray bytes = catalogIssuedAt("2026-11-20T07:00:00Z");
    const QByteArray sig = signer.signatureText(bytes).toLatin1() + "\n";
    server.route("/downloads/catalog.json", [=](const test::TestRequest&) {
        auto r = test::TestResponse::json(bytes);
        // Both answers take 400 ms. Side by side they need about 400 ms, one after the other at
        // least 800 ms, so the 750 ms limit below tells the two apart.
        r.delayMs = 400;
        return r;
    });
    server.route("/downloads/catalog.json.sig", [=](const test::TestRequest&) {
        auto r = test::TestResponse::text(sig);
        r.delayMs = 400;
        return r;
    });
    const QDateTime before = QDateTime::currentDateTime();
    QElapsedTimer t;
    t.start();
    test::await(service.refresh());
    EXPECT_LT(t.elapsed(), 750) << "the two files were fetched one after the other";

    ASSERT_TRUE(service.catalog());
    EXPECT_EQ(service.catalog()->products.size(), 2u);
    EXPECT_FALSE(service.error());
    EXPECT_FALSE(service.loading());
    ASSERT_TRUE(service.checkedAt());
    EXPECT_GE(*service.checkedAt(), before.addMSecs(-1));
    EXPECT_EQ(cached("catalog.json"), bytes);
    // The signature text that was verified, without the whitespace around it.
    EXPECT_EQ(cached("catalog.json.sig"), sig.trimmed());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(server.requestCount("/downloads/catalog.json"), 1);
    EXPECT_EQ(server.requestCount("/downloads/catalog.json.sig"), 1);
    EXPECT_EQ(QDir(dir.dataDir()).entryList(QDir::Files), (QStringList{"catalog.json", "catalog.json.sig"}))
        << "a temporary file was left behind";
}

// Freshness compares instants and refuses only older ones: 10:00+03:00 is 07:00Z, so the second
// document passes although its bytes differ, and it replaces both the object and the cached file.
TEST_F(CatalogServiceTest, EveryAcceptedCatalogIsANewObjectAndTheSameIssuedAtPasses) {
    const QByteArray bytes = catalogIssuedAt("2026-11-20T07:00:00Z");
    serveSigned(bytes);
    test::await(service.refresh());
    const auto first = service.catalog();
    ASSERT_TRUE(first);

    const QByteArray same = catalogIssuedAt("2026-11-20T10:00:00+03:00"); // same instant, other bytes
    serveSigned(same);
    test::await(service.refresh());
    ASSERT_TRUE(service.catalog());
    EXPECT_NE(service.catalog(), first);
    EXPECT_FALSE(service.error());
    EXPECT_EQ(cached("catalog.json"), same);
}

// setUp is stored while the table is built and runs only after the loop's good refresh, when it
// replaces the routes. The lambdas refer to locals of the test, so a case must not outlive it.
struct FailureCase {
    const char* label;
    std::function<void()> setUp;
    std::string error;
};

// Each failing refresh after a good one: the old catalog, checkedAt and cache stay.
TEST_F(CatalogServiceTest, AFailedRefreshKeepsTheOldCatalogAndCache) {
    const QByteArray good = catalogIssuedAt("2026-11-20T07:00:00Z");
    const QByteArray newer = catalogIssuedAt("2026-11-21T07:00:00Z");
    const QByteArray older = catalogIssuedAt("2026-11-20T06:59:59Z");
    const auto sign = [this](const QByteArray& b) { return signer.signatureText(b).toLatin1(); };
    QByteArray tampered = newer;
    // "Orvik VPN" becomes "orvik VPN": still valid JSON of the same length, so only the signature
    // check can notice the change.
    tampered[tampered.indexOf("Orvik VPN")] = 'o';
    const QByteArray foreign = catalogIssuedAt("2026-11-21T07:00:00Z", "other");
    // Correctly signed, but past the size limits: never read whole, never verified.
    const QByteArray hugeCatalog = newer + QByteArray(5 * 1024 * 1024, ' ');

    // The first three cases carry a correct document and signature, so the HTTP status alone has
    // to fail them.
    const std::vector<FailureCase> cases = {
        {"signature 404", [&] { serve(newer, sign(newer), 200, 404); }, kGeneric},
        {"catalog 500", [&] { serve(newer, sign(newer), 500, 200); }, kGeneric},
        {"a redirect", [&] { serve(newer, sign(newer), 302, 200); }, kGeneric},
        {"a tampered byte", [&] { serve(tampered, sign(newer)); }, rejection("подпись не сходится")},
        {"a foreign key", [&] { serve(foreign, sign(foreign)); }, rejection("неизвестный ключ other")},
        {"an empty signature", [&] { serve(newer, ""); }, rejection("подпись не base64")},
        {"not JSON", [&] { serve("<html>", sign("<html>")); }, rejection("не JSON")},
        {"one second older", [&] { serveSigned(older); }, rejection("каталог старше уже принятого")},
        {"a catalog past its size limit", [&] { serve(hugeCatalog, sign(hugeCatalog)); }, kGeneric},
        {"a signature padded past its size limit",
         [&] { serve(newer, sign(newer) + QByteArray(4 * 1024 * 1024, ' ')); }, kGeneric},
        {"the connection dropped", [&] {
             // Promises 100 bytes, sends one and closes, so the body is cut short. The signature
             // route is still the one set for the good catalog.
             server.route("/downloads/catalog.json", [](const test::TestRequest&) {
                 test::TestResponse r = test::TestResponse::json("{", 200);
                 r.contentLength = 100;
                 r.closeAfterBody = true;
                 return r;
             });
         }, kGeneric},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The same good document is accepted again because an equal issuedAt passes, so each case
        // starts with no error and a known cache. Had an earlier case let the 21 November document
        // in, this refresh would be refused as older and the assertion below would stop the test.
        serveSigned(good);
        test::await(service.refresh());
        ASSERT_FALSE(service.error());
        const auto before = service.catalog();
        const auto checkedAt = service.checkedAt();
        const auto cachedSig = cached("catalog.json.sig");
        // Drops the notifications of the good refresh, so the pair checked below belongs to the
        // failing one alone.
        seen.clear();

        c.setUp();
        test::await(service.refresh());
        EXPECT_EQ(errorText(), c.error);
        EXPECT_EQ(service.catalog(), before);
        // A failed attempt does not count as a check: the time stays that of the last good
        // refresh.
        EXPECT_EQ(service.checkedAt(), checkedAt);
        EXPECT_FALSE(service.loading());
        EXPECT_EQ(seen, (std::vector<bool>{true, false}));
        EXPECT_EQ(cached("catalog.json"), good);
        EXPECT_EQ(cached("catalog.json.sig"), cachedSig);
    }
}

TEST_F(CatalogServiceTest, TheErrorIsInTheLanguageOfTheMomentOfFailure) {
    AppSettings::instance().setLocale(QStringLiteral("en"));
    serve("x", "", 404, 404);
    test::await(service.refresh());
    EXPECT_EQ(errorText(), "Could not update the catalog, check your connection");

    const QByteArray foreign = catalogIssuedAt("2026-11-21T07:00:00Z", "other");
    serve(foreign, signer.signatureText(foreign).toLatin1());
    test::await(service.refresh());
    // The language changes after the failure but before the text is read. The text staying English
    // shows that it is built when the refresh fails, not when error() is called. The reason in
    // parentheses is Russian in either language.
    AppSettings::instance().setLocale(QStringLiteral("ru"));
    EXPECT_EQ(errorText(), "The catalog failed signature check, installs are disabled (неизвестный ключ other)");

    serveSigned(catalogIssuedAt("2026-11-21T07:00:00Z"));
    test::await(service.refresh());
    EXPECT_FALSE(service.error()) << "a good refresh clears the error";
}

TEST_F(CatalogServiceTest, AHangingRequestEndsAtTheDeadline) {
    const QByteArray bytes = catalogIssuedAt("2026-11-20T07:00:00Z");
    serveSigned(bytes);
    // Replaces only the signature's answer. The catalog itself is still served normally, and no
    // trace of that half may remain in memory or on disk.
    server.route("/downloads/catalog.json.sig", [](const test::TestRequest&) {
        test::TestResponse r;
        r.hang = true;
        return r;
    });
    service.setRequestDeadline(300ms);
    QElapsedTimer t;
    t.start();
    test::await(service.refresh());
    // The lower bound shows that the deadline was really waited out; the upper one is loose, so a
    // slow machine does not fail the test.
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(errorText(), kGeneric);
    EXPECT_FALSE(service.loading());
    EXPECT_FALSE(service.catalog());
    EXPECT_FALSE(cached("catalog.json"));
}

TEST_F(CatalogServiceTest, ARefreshDuringARefreshDoesNothing) {
    const QByteArray bytes = catalogIssuedAt("2026-11-20T07:00:00Z");
    const QByteArray sig = signer.signatureText(bytes).toLatin1();
    server.route("/downloads/catalog.json", [=](const test::TestRequest&) {
        auto r = test::TestResponse::json(bytes);
        r.delayMs = 200;
        return r;
    });
    server.route("/downloads/catalog.json.sig", [=](const test::TestRequest&) { return test::TestResponse::text(sig); });

    // Not awaited yet: the assertion below needs refresh() to raise loading before it returns. The
    // 200 ms delay keeps this one running while the second call is made.
    auto running = service.refresh();
    ASSERT_TRUE(service.loading());
    auto second = service.refresh();
    EXPECT_TRUE(second.isReady()) << "the second call must return at once";
    test::await(std::move(second));
    test::await(std::move(running));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(server.requestCount("/downloads/catalog.json"), 1);
    EXPECT_TRUE(service.catalog());
}

// Even a verified catalog is not taken when its pair cannot be stored, and no lone signature file
// may stay behind.
TEST_F(CatalogServiceTest, ACacheThatCannotBeWrittenFailsTheRefresh) {
    ASSERT_TRUE(QDir(dir.dataDir()).mkdir("catalog.json")); // a directory where the file goes
    serveSigned(catalogIssuedAt("2026-11-20T07:00:00Z"));
    test::await(service.refresh());
    EXPECT_EQ(errorText(), kGeneric);
    EXPECT_FALSE(service.catalog());
    EXPECT_FALSE(QFile::exists(dir.file("catalog.json.sig")));
}

TEST_F(CatalogServiceTest, LoadCacheTakesAVerifiedPairWithTheFileTime) {
    const QByteArray bytes = catalogIssuedAt("2026-11-20T07:00:00Z");
    ASSERT_TRUE(writeTo(dir.file("catalog.json"), bytes));
    ASSERT_TRUE(writeTo(dir.file("catalog.json.sig"), signer.signatureText(bytes).toLatin1() + "\n"));
    const QDateTime mtime = QDateTime(QDate(2026, 12, 1), QTime(12, 0));
    {
        // setFileTime needs an open file, and ReadWrite keeps the content that WriteOnly would
        // truncate. The inner block closes the file before the cache is loaded.
        QFile f(dir.file("catalog.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    }
    test::await(service.loadCache());
    ASSERT_TRUE(service.catalog());
    EXPECT_EQ(service.checkedAt(), mtime);
    EXPECT_FALSE(service.error());
    // Reading the cache gives a single notification with loading() false; unlike a refresh, it
    // does not report a loading phase.
    EXPECT_EQ(seen, (std::vector<bool>{false}));

    // The cached catalog is the freshness floor of the next refresh.
    serveSigned(catalogIssuedAt("2026-11-19T07:00:00Z"));
    test::await(service.refresh());
    EXPECT_EQ(errorText(), rejection("каталог старше уже принятого"));
    EXPECT_EQ(cached("catalog.json"), bytes);
}

TEST_F(CatalogServiceTest, ABadCacheIsIgnoredSilentlyAndLeftAlone) {
    const QByteArray bytes = catalogIssuedAt("2026-11-20T07:00:00Z");
    const QByteArray foreign = catalogIssuedAt("2026-11-20T07:00:00Z", "retired-key");
    const QByteArray sig = signer.signatureText(bytes).toLatin1();
    // Signed and valid, but past the size limits of the cache files.
    const QByteArray oversized = bytes + QByteArray(4 * 1024 * 1024, ' ');
    // In each row nullopt means that the file is not written at all. The 600 newlines would be
    // harmless as whitespace, so that row fails on the size of the signature file alone.
    const std::vector<std::tuple<const char*, std::optional<QByteArray>, std::optional<QByteArray>>> cases = {
        {"a catalog file past its size limit", oversized, signer.signatureText(oversized).toLatin1()},
        {"a signature file past its size limit", bytes, sig + QByteArray(600, '\n')},
        {"signature missing", bytes, std::nullopt},
        {"catalog missing", std::nullopt, sig},
        {"signed by a key no longer in the table", foreign, signer.signatureText(foreign).toLatin1()},
        {"a changed byte", QByteArray(bytes).replace("Orvik VPN", "Orvik VPn"), sig},
        {"a mismatched pair", catalogIssuedAt("2026-11-21T07:00:00Z"), sig},
        {"garbage", QByteArray("\xff\xfe"), QByteArray("\x01")},
    };
    for (const auto& [label, catalogFile, sigFile] : cases) {
        SCOPED_TRACE(label);
        QFile::remove(dir.file("catalog.json"));
        QFile::remove(dir.file("catalog.json.sig"));
        if (catalogFile) {
            ASSERT_TRUE(writeTo(dir.file("catalog.json"), *catalogFile));
        }
        if (sigFile) {
            ASSERT_TRUE(writeTo(dir.file("catalog.json.sig"), *sigFile));
        }
        // A new service for each case, so no catalog, error or time carries over from the one
        // before.
        CatalogService fresh;
        int notified = 0;
        QObject::connect(&fresh, &CatalogService::changed, [&] { ++notified; });
        test::await(fresh.loadCache());
        EXPECT_FALSE(fresh.catalog());
        EXPECT_FALSE(fresh.checkedAt());
        EXPECT_FALSE(fresh.error());
        EXPECT_EQ(notified, 0);
        // Both sides are optionals, so this also checks that a file missing before the load was
        // not created by it.
        EXPECT_EQ(cached("catalog.json"), catalogFile);
        EXPECT_EQ(cached("catalog.json.sig"), sigFile);
    }
}

} // namespace
