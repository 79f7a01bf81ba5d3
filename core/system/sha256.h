#pragma once

#include <QByteArray>

#include <sodium.h>

namespace orvik {

// The hub's one SHA-256, fed in chunks (libsodium: several times faster than Qt 6.4's, which
// would bound the download speed).
class Sha256 {
public:
    Sha256() { crypto_hash_sha256_init(&_state); }
    void addData(const QByteArray& bytes) {
        crypto_hash_sha256_update(&_state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  static_cast<unsigned long long>(bytes.size()));
    }
    // The 32-byte digest; the object is spent afterwards.
    QByteArray result() {
        QByteArray out(crypto_hash_sha256_BYTES, Qt::Uninitialized);
        crypto_hash_sha256_final(&_state, reinterpret_cast<unsigned char*>(out.data()));
        return out;
    }
    static QByteArray hash(const QByteArray& bytes) {
        Sha256 h;
        h.addData(bytes);
        return h.result();
    }

private:
    crypto_hash_sha256_state _state;
};

} // namespace orvik
