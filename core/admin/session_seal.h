#pragma once

#include <QByteArray>

#include <optional>

namespace orvik {

// Authenticated sealing of a small file with a 32-byte key (libsodium secretbox,
// XSalsa20-Poly1305): a format tag, a fresh random nonce per call, then the box.
QByteArray sealWithKey(const QByteArray& key, const QByteArray& plain);
// Nothing when the key is wrong, the bytes were changed or the format is not ours.
std::optional<QByteArray> openWithKey(const QByteArray& key, const QByteArray& sealed);
// n bytes from the system's secure random source.
QByteArray secureRandomBytes(int n);

} // namespace orvik
