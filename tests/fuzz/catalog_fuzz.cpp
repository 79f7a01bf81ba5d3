// Fuzz target for the catalog gate: verifyCatalog and Catalog::fromJson on any input.
//
// Input layout: the first byte is the length N of a signature text, the next N bytes are
// that text, the rest is the catalog document. Each input is tried twice:
//   1. as given: it must be rejected unless its signature really verifies;
//   2. signed here with the harness key, so the parser behind the signature is reached:
//      the only outcomes allowed are a catalog, CatalogRejected or the changelog TypeError.
// Anything else (a crash, another exception, an acceptance without a valid signature)
// aborts.

#include "core/catalog/catalog_rejected.h"
#include "core/catalog/verify_catalog.h"
#include "core/system/endpoints.h"
#include "core/system/errors.h"

#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

unsigned char gPublic[crypto_sign_PUBLICKEYBYTES];
unsigned char gSecret[crypto_sign_SECRETKEYBYTES];

[[noreturn]] void bug(const char* what) {
    std::fprintf(stderr, "catalog fuzz: %s\n", what);
    std::abort();
}

bool reallySigned(const QByteArray& bytes, const QString& signatureText) {
    const auto sig = QByteArray::fromBase64Encoding(signatureText.trimmed().toUtf8(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!sig || sig.decoded.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.decoded.constData()),
                                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                                       static_cast<unsigned long long>(bytes.size()), gPublic) == 0;
}

void tryOne(const QByteArray& bytes, const QString& signature, bool expectSigned) {
    try {
        const orvik::Catalog catalog = orvik::verifyCatalog(bytes, signature);
        if (!reallySigned(bytes, signature))
            bug("accepted a catalog without a valid signature");
        for (const auto& p : catalog.products) {
            if (p.windows && (p.windows->installer.size <= 0 ||
                              !orvik::ReleaseFile::allowedUrl(p.windows->installer.url)))
                bug("accepted a bad installer");
        }
    } catch (const orvik::CatalogRejected&) {
    } catch (const orvik::TypeError&) {
        if (!expectSigned)
            bug("a type error before the signature was checked");
    } catch (const std::exception& e) {
        bug(e.what());
    } catch (...) {
        bug("unknown exception");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (sodium_init() < 0)
        bug("libsodium");
    // A fixed key pair, so a corpus stays meaningful between runs.
    unsigned char seed[crypto_sign_SEEDBYTES] = {7};
    crypto_sign_seed_keypair(gPublic, gSecret, seed);
    orvik::Endpoints e = orvik::Endpoints::builtIn();
    e.vendorDomain = QStringLiteral("orvik.example");
    e.catalogKeys.insert(QStringLiteral("fuzz-key"),
                         QByteArray(reinterpret_cast<const char*>(gPublic), crypto_sign_PUBLICKEYBYTES));
    orvik::Endpoints::setCurrent(e);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t sigLength = std::min<size_t>(data[0], size - 1);
    const QString signature = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(sigLength));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1 + sigLength), qsizetype(size - 1 - sigLength));

    tryOne(bytes, signature, false);

    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()), gSecret);
    tryOne(bytes, QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES).toBase64()),
           true);
    return 0;
}
