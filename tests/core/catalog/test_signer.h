#pragma once

#include "core/system/endpoints.h"

#include <QByteArray>
#include <QString>

#include <sodium.h>

namespace orvik::test {

// A throw-away Ed25519 key pair, added to the key table under `keyId` for the life of the
// object (the production key's private half is not available to tests).
class TestSigner {
public:
    explicit TestSigner(const QString& keyId = QStringLiteral("test-key")) : _saved(Endpoints::current()) {
        if (sodium_init() < 0)
            qFatal("libsodium");
        _public.resize(crypto_sign_PUBLICKEYBYTES);
        _secret.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(_public.data()),
                            reinterpret_cast<unsigned char*>(_secret.data()));
        Endpoints e = _saved;
        e.catalogKeys.insert(keyId, _public);
        Endpoints::setCurrent(e);
    }
    ~TestSigner() { Endpoints::setCurrent(_saved); }
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;

    QByteArray signatureOf(const QByteArray& bytes) const {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()),
                             reinterpret_cast<const unsigned char*>(_secret.constData()));
        return sig;
    }
    // The text of a "catalog.json.sig" file.
    QString signatureText(const QByteArray& bytes) const {
        return QString::fromLatin1(signatureOf(bytes).toBase64());
    }
    const QByteArray& publicKey() const { return _public; }

private:
    Endpoints _saved;
    QByteArray _public;
    QByteArray _secret;
};

} // namespace orvik::test
