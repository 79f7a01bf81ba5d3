/*
 * Seals bytes under a symmetric key and opens them again. The sealed form is tag, nonce, box, and
 * opening cuts it at the same offsets, so both functions must change together. Sealing throws on a
 * key of the wrong size, while opening answers with nothing.
 */
#include "core/admin/session_seal.h"

#include "core/system/errors.h"

#include <sodium.h>

namespace orvik {
namespace {
const QByteArray kTag = QByteArrayLiteral("OHSEAL1\n");

void ensureSodium() {
    // sodium_init() returns 1 when already initialised, so repeated calls pass and only a negative
    // result is a failure.
    if (sodium_init() < 0)
        throw HubError(QStringLiteral("libsodium init failed"));
}
} // namespace

QByteArray secureRandomBytes(int n) {
    ensureSodium();
    QByteArray out(n, Qt::Uninitialized);
    randombytes_buf(out.data(), size_t(n));
    return out;
}

QByteArray sealWithKey(const QByteArray& key, const QByteArray& plain) {
    // libsodium receives bare pointers and reads a full key length, so the size has to be checked
    // here.
    if (key.size() != crypto_secretbox_KEYBYTES)
        throw HubError(QStringLiteral("bad key"));
    // A nonce must not repeat under one key; it is not secret and travels with the box.
    const QByteArray nonce = secureRandomBytes(crypto_secretbox_NONCEBYTES);
    QByteArray box(plain.size() + qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()),
                          reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kTag + nonce + box;
}

std::optional<QByteArray> openWithKey(const QByteArray& key, const QByteArray& sealed) {
    const qsizetype head = kTag.size() + qsizetype(crypto_secretbox_NONCEBYTES);
    // The shortest valid input is 8 + 24 + 16 = 48 bytes, which opens to empty data. The length
    // test also keeps the size of plain below from going negative.
    if (key.size() != crypto_secretbox_KEYBYTES || !sealed.startsWith(kTag) ||
        sealed.size() < head + qsizetype(crypto_secretbox_MACBYTES))
        return std::nullopt;
    ensureSodium();
    const QByteArray nonce = sealed.mid(kTag.size(), crypto_secretbox_NONCEBYTES);
    const QByteArray box = sealed.mid(head);
    QByteArray plain(box.size() - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   reinterpret_cast<const unsigned char*>(box.constData()), quint64(box.size()),
                                   reinterpret_cast<const unsigned char*>(nonce.constData()),
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return std::nullopt;
    return plain;
}

} // namespace orvik
