// catalog-sign: makes the vendor's Ed25519 catalog key pair and signs "catalog.json".
//
//   catalog-sign keygen SECRET_FILE        writes the secret key (mode 0600, never overwritten)
//                                          and prints the public key as the hub's key table
//                                          holds it (43-character base64url)
//   catalog-sign public SECRET_FILE        prints that public key again
//   catalog-sign sign SECRET_FILE CATALOG [SIGNATURE]
//                                          writes the base64 signature over the exact bytes of
//                                          CATALOG to SIGNATURE (default: CATALOG.sig)
//   catalog-sign verify PUBLIC_KEY CATALOG [SIGNATURE]
//                                          checks a pair; exit code 0 when it verifies

#include "core/system/files.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <sodium.h>

#include <cstdio>
#include <optional>

namespace {

// Runs one of four commands chosen in main; each handler returns the process exit code, 0 for
// success or 1 through fail, while a malformed command line gets 2. Only the 32-byte seed is
// stored: public and sign load it with readSeed and rebuild the key pair with keyPairFromSeed, so
// they arrive at the same pair keygen made. Verify works without the secret, from the public key
// text alone. sodium_init must succeed in main before a handler uses libsodium.
int usage() {
    std::fputs("usage: catalog-sign keygen SECRET_FILE\n"
               "       catalog-sign public SECRET_FILE\n"
               "       catalog-sign sign SECRET_FILE CATALOG [SIGNATURE]\n"
               "       catalog-sign verify PUBLIC_KEY CATALOG [SIGNATURE]\n",
               stderr);
    return 2;
}

int fail(const QString& text) {
    std::fprintf(stderr, "catalog-sign: %s\n", qPrintable(text));
    return 1;
}

// Wipes its bytes when it goes.
struct SecretBytes {
    // A size of 0 suits holders whose array is assigned later, as readSeed and keygen do. The
    // destructor wipes the array held at that time, at its current size, on every return path.
    explicit SecretBytes(qsizetype n) : bytes(n, '\0') {}
    ~SecretBytes() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes.data()); }
    QByteArray bytes;
};

// 32 key bytes give 44 base64 characters with one trailing '='; dropping it leaves the 43 that
// verify asks for. The URL alphabet uses '-' and '_' in place of '+' and '/'.
QByteArray publicKeyText(const QByteArray& publicKey) {
    return publicKey.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The secret file holds the 32-byte seed in base64, one line.
bool readSeed(const QString& path, SecretBytes& seed) {
    auto text = orvik::readWholeFile(path);
    if (!text)
        return false;
    // Trimming removes the newline that keygen appends. With the abort option a stray character
    // makes the result false instead of being skipped, and the size check refuses valid base64 of
    // another length; seed stays untouched in both cases.
    auto decoded = QByteArray::fromBase64Encoding(text->trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    sodium_memzero(text->data(), size_t(text->size()));
    if (!decoded || decoded.decoded.size() != crypto_sign_SEEDBYTES)
        return false;
    // The assignment shares one buffer between both arrays. The non-const data() call below
    // detaches first, so the zeroing does not reach the bytes seed now holds.
    seed.bytes = decoded.decoded;
    sodium_memzero(decoded.decoded.data(), size_t(decoded.decoded.size()));
    return true;
}

// The seed must hold 32 bytes and secretKey must already have crypto_sign_SECRETKEYBYTES, since
// libsodium works through the raw pointers; publicKey is sized here. The derivation is
// deterministic, which is why storing the seed alone is enough.
bool keyPairFromSeed(SecretBytes& seed, QByteArray& publicKey, SecretBytes& secretKey) {
    publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    return crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey.data()), secretKey.data(),
                                    seed.data()) == 0;
}

int keygen(const QString& secretPath) {
    // Checked before a key is made: overwriting the seed would end the ability to sign for a
    // public key already handed out.
    if (QFileInfo::exists(secretPath))
        return fail(QStringLiteral("%1 exists; refusing to overwrite a key").arg(secretPath));
    SecretBytes seed(crypto_sign_SEEDBYTES);
    randombytes_buf(seed.data(), crypto_sign_SEEDBYTES);
    SecretBytes secretKey(crypto_sign_SECRETKEYBYTES);
    QByteArray publicKey;
    if (!keyPairFromSeed(seed, publicKey, secretKey))
        return fail(QStringLiteral("key generation failed"));
    SecretBytes text(0);
    text.bytes = seed.bytes.toBase64() + '\n';
    if (!orvik::writeFileAtomic(secretPath, text.bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write %1").arg(secretPath));
    // Printed only after the write succeeded, so a public key on stdout has its seed on disk.
    std::printf("%s\n", publicKeyText(publicKey).constData());
    return 0;
}

int printPublic(const QString& secretPath) {
    SecretBytes seed(0);
    if (!readSeed(secretPath, seed))
        return fail(QStringLiteral("%1 is not a catalog secret key").arg(secretPath));
    SecretBytes secretKey(crypto_sign_SECRETKEYBYTES);
    QByteArray publicKey;
    if (!keyPairFromSeed(seed, publicKey, secretKey))
        return fail(QStringLiteral("bad key"));
    std::printf("%s\n", publicKeyText(publicKey).constData());
    return 0;
}

int sign(const QString& secretPath, const QString& catalogPath, const QString& signaturePath) {
    SecretBytes seed(0);
    if (!readSeed(secretPath, seed))
        return fail(QStringLiteral("%1 is not a catalog secret key").arg(secretPath));
    SecretBytes secretKey(crypto_sign_SECRETKEYBYTES);
    QByteArray publicKey;
    if (!keyPairFromSeed(seed, publicKey, secretKey))
        return fail(QStringLiteral("bad key"));
    const auto catalog = orvik::readWholeFile(catalogPath);
    if (!catalog)
        return fail(QStringLiteral("cannot read %1").arg(catalogPath));
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(catalog->constData()),
                         static_cast<unsigned long long>(catalog->size()), secretKey.data());
    if (!orvik::writeFileAtomic(signaturePath, signature.toBase64() + '\n'))
        return fail(QStringLiteral("cannot write %1").arg(signaturePath));
    return 0;
}

int verify(const QString& publicKeyArg, const QString& catalogPath, const QString& signaturePath) {
    // toLatin1 turns characters outside Latin-1 into '?', which the strict decoder refuses, as it
    // does '+' and '/' under the URL alphabet. The size check then demands exactly 32 bytes.
    const auto publicKey = QByteArray::fromBase64Encoding(publicKeyArg.toLatin1(),
                                                          QByteArray::Base64UrlEncoding |
                                                              QByteArray::AbortOnBase64DecodingErrors);
    if (!publicKey || publicKey.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return fail(QStringLiteral("not a 43-character base64url public key"));
    const auto catalog = orvik::readWholeFile(catalogPath);
    const auto signatureText = orvik::readWholeFile(signaturePath);
    if (!catalog || !signatureText)
        return fail(QStringLiteral("cannot read the catalog or its signature"));
    // Standard alphabet here, unlike the key argument, to match what sign writes. libsodium reads
    // exactly 64 bytes through the pointer, so the size check has to come before the verification
    // call.
    const auto signature = QByteArray::fromBase64Encoding(signatureText->trimmed(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != crypto_sign_BYTES)
        return fail(QStringLiteral("the signature is not 64 bytes of base64"));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.decoded.constData()),
                                    reinterpret_cast<const unsigned char*>(catalog->constData()),
                                    static_cast<unsigned long long>(catalog->size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.decoded.constData())) != 0)
        return fail(QStringLiteral("the signature does not match"));
    std::puts("ok");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0)
        return fail(QStringLiteral("libsodium cannot start"));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // value(0) yields an empty string when no argument was given, which matches no command and
    // ends in usage(). The sizes tested below count the command itself.
    const QString command = args.value(0);
    if (command == QLatin1String("keygen") && args.size() == 2)
        return keygen(args[1]);
    if (command == QLatin1String("public") && args.size() == 2)
        return printPublic(args[1]);
    if ((command == QLatin1String("sign") || command == QLatin1String("verify")) &&
        (args.size() == 3 || args.size() == 4)) {
        // With three arguments a CATALOG of "catalog.json" gives "catalog.json.sig". args[1] is a
        // file path for sign but the key text itself for verify.
        const QString signaturePath = args.size() == 4 ? args[3] : args[2] + QStringLiteral(".sig");
        return command == QLatin1String("sign") ? sign(args[1], args[2], signaturePath)
                                                : verify(args[1], args[2], signaturePath);
    }
    return usage();
}
