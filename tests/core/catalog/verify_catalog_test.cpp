/*
 * Signs sample catalogs with a key pair made for the test and checks what verifyCatalog accepts
 * and with which reason it refuses the rest. The fixture's outcome turns a CatalogRejected into
 * its reason, so a test compares one string per input; other exceptions pass through it. A
 * signature covers exact bytes, so a document is serialised once and those same bytes are both
 * signed and verified. The expected reasons also fix the order of the checks: JSON, key, signature
 * text, signature match, format, age.
 */
#include "core/catalog/catalog_rejected.h"
#include "core/catalog/verify_catalog.h"
#include "core/system/errors.h"
#include "tests/core/catalog/sample_catalog.h"
#include "tests/core/catalog/test_signer.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace orvik;

namespace {

// Has no indentation, unlike the fixture's dump(2), so the fixture's signature does not fit bytes
// made here even for the same document.
QByteArray compact(const Json& doc) { return QByteArray::fromStdString(doc.dump()); }

class VerifyCatalog : public ::testing::Test {
protected:
    // Rejection reason, or "accepted".
    std::string outcome(const QByteArray& bytes, const QString& signature,
                        std::optional<QDateTime> notOlderThan = std::nullopt) {
        try {
            verifyCatalog(bytes, signature, notOlderThan);
            return "accepted";
        } catch (const CatalogRejected& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Каталог отвергнут: ") + e.reason());
            return e.reason().toStdString();
        }
    }
    std::string signedOutcome(const Json& doc) {
        const QByteArray bytes = compact(doc);
        return outcome(bytes, signer.signatureText(bytes));
    }

    // Members are built in this order and destroyed in reverse. The signer copies the endpoints
    // that are current once this object exists and puts them back before it goes; the signature
    // needs both the signer and the bytes.
    test::SampleEndpoints endpoints;
    test::TestSigner signer;
    const QByteArray bytes = QByteArray::fromStdString(test::sampleCatalogJson().dump(2));
    const QString signature = signer.signatureText(bytes);
};

TEST_F(VerifyCatalog, AcceptsAValidSignatureOverTheExactBytes) {
    const Catalog c = verifyCatalog(bytes, signature);
    ASSERT_EQ(c.products.size(), 2u);
    EXPECT_EQ(c.products[0].id, "vpn");
    EXPECT_EQ(c.issuedAt, QDateTime(QDate(2026, 11, 20), QTime(7, 0), QTimeZone::utc()));
}

TEST_F(VerifyCatalog, SignatureTextShapes) {
    // An Ed25519 signature is 64 bytes, which makes 88 base64 characters ending in "==". The rows
    // with 63 and 65 bytes are therefore well-formed base64 of the wrong length. White space is
    // accepted around the text but not inside it.
    const QByteArray raw = signer.signatureOf(bytes);
    const QString b64 = QString::fromLatin1(raw.toBase64());
    const std::pair<QString, std::string> cases[] = {
        {b64 + "\n", "accepted"},
        {"  " + b64 + "\r\n", "accepted"},
        {QString::fromLatin1(raw.left(63).toBase64()), "длина подписи"},
        {QString::fromLatin1((raw + "x").toBase64()), "длина подписи"},
        {QString(), "подпись не base64"},
        {QStringLiteral("!!!!"), "подпись не base64"},
        {b64.left(40) + "\n" + b64.mid(40), "подпись не base64"},
        {QString(b64).replace(0, 1, QLatin1Char('-')), "подпись не base64"}, // the URL-safe alphabet
        {QString(b64).replace(0, 1, QLatin1Char('_')), "подпись не base64"},
        {QString::fromLatin1(raw.toBase64(QByteArray::OmitTrailingEquals)), "подпись не base64"},
        {QString::fromLatin1(signer.signatureOf(bytes + " ").toBase64()), "подпись не сходится"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(outcome(bytes, text), expected) << text.toStdString();
}

TEST_F(VerifyCatalog, DocumentAndKeyFaults) {
    // Built while the fixture's key is already in the table, so its copy holds both keys; at the
    // end of the test it goes first and leaves only the fixture's.
    test::TestSigner otherSigner(QStringLiteral("other-key"));
    Json foreign = test::sampleCatalogJson();
    foreign["keyId"] = "other";
    Json noKey = test::sampleCatalogJson();
    noKey.erase("keyId");
    Json numericKey = test::sampleCatalogJson();
    numericKey["keyId"] = 5;
    Json badFormat = test::sampleCatalogJson();
    badFormat["format"] = 2;
    Json badDigest = test::sampleCatalogJson();
    badDigest["products"][0]["windows"]["installer"]["sha256"] = "AB";

    EXPECT_EQ(signedOutcome(foreign), "неизвестный ключ other");
    // A missing keyId is reported as null and a numeric one by its digits: both count as unknown
    // keys, not as format faults.
    EXPECT_EQ(signedOutcome(noKey), "неизвестный ключ null");
    EXPECT_EQ(signedOutcome(numericKey), "неизвестный ключ 5");
    EXPECT_EQ(signedOutcome(badFormat), "формат: Неизвестный формат каталога: 2");
    EXPECT_EQ(signedOutcome(badDigest), "формат: Плохой sha256");
    // Valid JSON, but an array: the first check wants more than text that parses.
    EXPECT_EQ(outcome("[1]", signer.signatureText("[1]")), "не JSON");
    EXPECT_EQ(outcome("", signature), "не JSON");
    // The byte 0xff never occurs in UTF-8, so the text is refused though its structure is sound.
    // The signature belongs to other bytes, which doesn't matter because parsing comes first.
    EXPECT_EQ(outcome("{\"keyId\":\"test-key\",\"x\":\"\xff\"}", signature), "не JSON");

    // A document signed by a key that is in the table, but not the one it names.
    const QByteArray otherBytes = compact(test::sampleCatalogJson());
    EXPECT_EQ(outcome(otherBytes, otherSigner.signatureText(otherBytes)), "подпись не сходится");
}

TEST_F(VerifyCatalog, ChecksRunInTheirOrder) {
    Json foreign = test::sampleCatalogJson();
    foreign["keyId"] = "other";
    Json badFormat = test::sampleCatalogJson();
    badFormat["format"] = 2;
    const QByteArray old = compact(test::sampleCatalogJson());
    // Later than the sample's issue time of 20 November 2026, so a catalog that passes the other
    // checks is still too old.
    const QDateTime later = QDateTime(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc());

    EXPECT_EQ(outcome("nope", QStringLiteral("!!")), "не JSON");                 // 1 before 2, 3
    EXPECT_EQ(outcome(compact(foreign), QStringLiteral("!!")), "неизвестный ключ other"); // 2 before 3
    EXPECT_EQ(outcome(compact(badFormat), signature), "подпись не сходится"); // 4 before 5
    EXPECT_EQ(outcome(compact(badFormat), signer.signatureText(compact(badFormat)), later),
              "формат: Неизвестный формат каталога: 2"); // 5 before 6
    EXPECT_EQ(outcome(old, signer.signatureText(old), later), "каталог старше уже принятого");
}

TEST_F(VerifyCatalog, NeverGoesBackToAnOlderCatalog) {
    const QDateTime issued(QDate(2026, 11, 20), QTime(7, 0), QTimeZone::utc());
    // The limit is inclusive: one second past the issue time refuses the catalog, while the exact
    // time accepts it, so the same catalog can be taken again.
    EXPECT_EQ(outcome(bytes, signature, issued.addSecs(1)), "каталог старше уже принятого");
    EXPECT_EQ(outcome(bytes, signature, issued), "accepted");
    EXPECT_EQ(outcome(bytes, signature, issued.addSecs(-1)), "accepted");
    // The same instant written in another zone is the same time.
    EXPECT_EQ(outcome(bytes, signature, QDateTime(QDate(2026, 11, 20), QTime(10, 0), QTimeZone(3 * 3600))),
              "accepted");
}

TEST_F(VerifyCatalog, AChangelogTypeErrorIsNotARejection) {
    Json doc = test::sampleCatalogJson();
    doc["products"][0]["changelog"]["ru"] = "Новое";
    const QByteArray b = compact(doc);
    // The document is correctly signed, so the error comes from reading its content. It arrives as
    // TypeError, not wrapped in a "формат" rejection as the bad digest is.
    EXPECT_THROW(verifyCatalog(b, signer.signatureText(b)), TypeError);
}

// Every single-byte change of a small signed catalog is refused, whatever the new byte.
TEST_F(VerifyCatalog, TamperMatrix) {
    // Kept short because the matrix verifies it 255 times per byte: 79 bytes make 20145 runs.
    const QByteArray small = R"({"format":1,"issuedAt":"2026-11-20T07:00:00Z","keyId":"test-key","products":[]})";
    const QString sig = signer.signatureText(small);
    ASSERT_EQ(outcome(small, sig), "accepted");
    // A changed byte breaks the JSON, alters the key name, or leaves both readable and fails the
    // signature. "accepted" is not in the set, so a change that gets through stops the test.
    const QSet<std::string> expected{"не JSON", "подпись не сходится", "неизвестный ключ "};
    int changes = 0;
    for (qsizetype i = 0; i < small.size(); ++i) {
        for (int v = 0; v < 256; ++v) {
            // Compared as char, because bytes from 128 up may be negative there and would not
            // equal the int.
            if (char(v) == small[i])
                continue;
            QByteArray t = small;
            t[i] = char(v);
            std::string r = outcome(t, sig);
            // This reason ends with the altered key name, so it is cut to its fixed beginning to
            // match one entry of the set.
            if (r.rfind("неизвестный ключ ", 0) == 0)
                r = "неизвестный ключ ";
            ASSERT_TRUE(expected.contains(r)) << "byte " << i << " = " << v << ": " << r;
            ++changes;
        }
    }
    EXPECT_EQ(changes, small.size() * 255);
}

} // namespace
