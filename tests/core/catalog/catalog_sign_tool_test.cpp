/*
 * Runs the signing tool as a child process and checks its results with the hub's own
 * verifyCatalog. The secret key file made by keygen feeds the public and sign commands, and the
 * printed public key is put into Endpoints before the hub verifies. The order matters: key,
 * catalog file, signature, registered key, verification.
 */
#include "core/catalog/catalog_rejected.h"
#include "core/catalog/verify_catalog.h"
#include "core/system/endpoints.h"
#include "tests/core/catalog/sample_catalog.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

struct ToolRun {
    int exitCode;
    QByteArray out;
};

// A tool that does not start or finish within ten seconds, or that crashes, gives -1, so it cannot
// pass for exit code 0.
ToolRun tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(CATALOG_SIGN_TOOL), args);
    if (!p.waitForFinished(10000))
        return {-1, {}};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

// The vendor's tool and the hub agree: what it signs, the hub accepts with its public key.
TEST(CatalogSignTool, SignsWhatTheHubAccepts) {
    test::SampleEndpoints endpoints;
    QTemporaryDir dir;
    const QString secret = dir.filePath("catalog.key");
    const ToolRun keygen = tool({"keygen", secret});
    ASSERT_EQ(keygen.exitCode, 0);
    // Qt reports the owner's and the current user's rights separately, hence four flags for 0600.
    EXPECT_EQ(QFileInfo(secret).permissions(), // 0600: nobody else reads it
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    const QByteArray publicText = keygen.out.trimmed();
    ASSERT_EQ(publicText.size(), 43);
    EXPECT_EQ(tool({"public", secret}).out.trimmed(), publicText);
    EXPECT_NE(tool({"keygen", secret}).exitCode, 0) << "an existing key must never be overwritten";

    Json doc = test::sampleCatalogJson();
    // Set before signing, since it is part of the signed bytes, and equal to the name under which
    // the public key is registered below.
    doc["keyId"] = "tool-key";
    const QByteArray bytes = QByteArray::fromStdString(doc.dump(2)) + "\n";
    const QString catalogPath = dir.filePath("catalog.json");
    {
        QFile f(catalogPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_EQ(tool({"sign", secret, catalogPath}).exitCode, 0);
    QFile sigFile(catalogPath + ".sig");
    ASSERT_TRUE(sigFile.open(QIODevice::ReadOnly));
    const QString signature = QString::fromLatin1(sigFile.readAll());

    Endpoints e = Endpoints::current();
    e.catalogKeys.insert(QStringLiteral("tool-key"), *decodeBase64Url(publicText));
    Endpoints::setCurrent(e);
    EXPECT_NO_THROW(verifyCatalog(bytes, signature));
    EXPECT_EQ(tool({"verify", QString::fromLatin1(publicText), catalogPath}).exitCode, 0);

    QByteArray changed = bytes;
    // Swaps the final newline for a space: the JSON means the same, but the signature covers every
    // byte.
    changed[changed.size() - 1] = ' ';
    EXPECT_THROW(verifyCatalog(changed, signature), CatalogRejected);
}

} // namespace
