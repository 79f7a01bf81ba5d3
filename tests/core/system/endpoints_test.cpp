/*
 * Checks the built-in endpoints and, in builds with ORVIK_DEV, how a vendor JSON document is
 * merged over them. mergeVendorFile() changes the Endpoints it is given and returns nullopt on
 * success or an error text on failure. The tests therefore start from a fresh builtIn() and look
 * at the returned value, the changed object or both.
 */
#include "core/system/endpoints.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

TEST(Endpoints, BuiltInsUseTheReservedDomainAndCarryTheHubKey) {
    const Endpoints e = Endpoints::builtIn();
    EXPECT_EQ(e.vendorDomain, "orvik.example");
    EXPECT_EQ(e.statusApiBase, "https://status.orvik.example/api/v1/");
    EXPECT_EQ(e.catalogBase, "https://orvik.example/downloads/");
    EXPECT_EQ(e.oidcIssuer, "https://id.orvik.example/oidc");
    EXPECT_EQ(e.siteUrl, "https://orvik.example/");
    EXPECT_EQ(e.ownerTokenPrefix.size(), 3);
    ASSERT_TRUE(e.catalogKeys.contains("hub-2026-11"));
    // The value is the decoded key, so its size is counted in raw bytes, not in base64 characters.
    EXPECT_EQ(e.catalogKeys.value("hub-2026-11").size(), 32);
    EXPECT_TRUE(e.caCertificates.isEmpty());
}

#ifdef ORVIK_DEV
TEST(VendorFile, AValidFileOverridesAndAddsKeys) {
    Endpoints e = Endpoints::builtIn();
    // 32 bytes encode to 43 base64url characters once the single trailing '=' is dropped.
    const QByteArray key = QByteArray(32, '\x07').toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray doc = R"({"vendorDomain":"localhost","statusApiBase":"https://localhost:8443/api/v1/",
        "catalogBase":"https://localhost:8443/downloads/","oidcIssuer":"https://localhost:8443/oidc",
        "siteUrl":"https://localhost:8443/","ownerTokenPrefix":"ohs","caCertificates":[],
        "catalogKeys":{"dev-local":")" + key + R"("}})";
    EXPECT_EQ(Endpoints::mergeVendorFile(e, doc), std::nullopt);
    EXPECT_EQ(e.vendorDomain, "localhost");
    EXPECT_EQ(e.statusApiBase, "https://localhost:8443/api/v1/");
    EXPECT_EQ(e.catalogKeys.value("dev-local"), QByteArray(32, '\x07'));
    // Keys from the document join the built-in ones; adding "dev-local" must not drop the key that
    // was there.
    EXPECT_TRUE(e.catalogKeys.contains("hub-2026-11"));
}

TEST(VendorFile, EveryKeyIsOptional) {
    Endpoints e = Endpoints::builtIn();
    EXPECT_EQ(Endpoints::mergeVendorFile(e, "{}"), std::nullopt);
    EXPECT_EQ(e.statusApiBase, Endpoints::builtIn().statusApiBase);
}

TEST(VendorFile, UnknownKeysAndBadValuesAreOneLineErrors) {
    // Each document has one thing wrong: a misspelt name, http in place of https, a number for a
    // string, an empty domain, a prefix of seven characters, a missing PEM file, a string for a
    // list, text that is not base64url, a key of the wrong size ("AAAA" decodes to 3 bytes, not
    // 32), an array at the top level, and JSON that breaks off.
    const char* bad[] = {
        R"({"vendorDomian":"localhost"})",
        R"({"statusApiBase":"http://localhost/api/v1/"})",
        R"({"statusApiBase":42})",
        R"({"vendorDomain":""})",
        R"({"ownerTokenPrefix":"toolong"})",
        R"({"caCertificates":["/no/such/ca.pem"]})",
        R"({"caCertificates":"ca.pem"})",
        R"({"catalogKeys":{"k":"not base64url!"}})",
        R"({"catalogKeys":{"k":"AAAA"}})",
        R"([1])",
        R"({"vendorDomain":)",
    };
    for (const char* doc : bad) {
        // A fresh copy for each document keeps one case from affecting the next.
        Endpoints e = Endpoints::builtIn();
        const auto err = Endpoints::mergeVendorFile(e, doc);
        ASSERT_TRUE(err.has_value()) << doc;
        EXPECT_FALSE(err->contains('\n')) << doc;
        EXPECT_TRUE(err->startsWith("ORVIK_HUB_VENDOR")) << doc;
    }
}

TEST(VendorFile, CaCertificatesAreLoadedFromPem) {
    QTemporaryDir tmp;
    // A CA made by openssl at test time.
    const QString pem = tmp.path() + "/ca.pem";
    // -nodes leaves the private key unencrypted, so openssl does not stop to ask for a passphrase.
    // execute() gives a negative result when the program cannot be started, so a machine without
    // openssl on its path fails here and not in the merge.
    ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                            "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                            tmp.path() + "/ca.key", "-out", pem, "-days", "1", "-subj",
                                            "/CN=t"}),
              0);
    Endpoints e = Endpoints::builtIn();
    const QByteArray doc = "{\"caCertificates\":[\"" + pem.toUtf8() + "\"]}";
    EXPECT_EQ(Endpoints::mergeVendorFile(e, doc), std::nullopt);
    // The built-in list is empty, so the one certificate comes from the PEM file.
    EXPECT_EQ(e.caCertificates.size(), 1);
}
#endif

} // namespace
