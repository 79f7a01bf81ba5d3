/*
 * Makes file content from a name instead of storing it. seedOf turns the name into a seed and fill
 * computes any byte range from that seed, so chunks can be asked for in any order.
 * Payload::sha256Hex runs over the same stream, so its digest fits a payload without a flipped
 * byte or extra tail and exposes one that has either.
 */
#include "payload.h"

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QHash>

#include <cstring>
#include <memory>

namespace vendorsim {
namespace {

// The arithmetic is meant to wrap at 64 bits. Changing a constant changes the content and digest
// of every name.
quint64 splitmix(quint64 x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

quint64 seedOf(const QString& name) {
    const QByteArray d = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    quint64 s = 0;
    std::memcpy(&s, d.constData(), sizeof s);
    return s;
}

// Bytes [offset, offset+n) of the stream; word i of the stream is splitmix(seed + i).
void fill(quint64 seed, qint64 offset, char* out, qint64 n) {
    qint64 pos = offset;
    const qint64 end = offset + n;
    while (pos < end) {
        const quint64 word = splitmix(seed + quint64(pos / 8));
        const qint64 inWord = pos % 8;
        // For offset 5 and n 10 this takes 3 bytes from word 0, then 7 from word 1.
        const qint64 take = qMin<qint64>(8 - inWord, end - pos);
        std::memcpy(out + (pos - offset), reinterpret_cast<const char*>(&word) + inWord, size_t(take));
        pos += take;
    }
}

} // namespace

Payload::Payload(const QString& name, qint64 size, qint64 flipAt, qint64 extra)
    : _seed(seedOf(name)), _size(size), _flipAt(flipAt), _extra(extra) {}

QByteArray Payload::chunk(qint64 offset, qint64 max) {
    // An offset at or past the end gives an empty array.
    const qint64 n = qMax<qint64>(0, qMin(max, size() - offset));
    QByteArray out(n, Qt::Uninitialized);
    fill(_seed, offset, out.data(), n);
    // The default of -1 lies before any offset, so nothing is flipped.
    if (_flipAt >= offset && _flipAt < offset + n)
        out[_flipAt - offset] = char(out[_flipAt - offset] ^ 0x5a);
    return out;
}

QByteArray Payload::sha256Hex(const QString& name, qint64 size) {
    static QHash<QString, QByteArray> cache;
    const QString key = name + u'#' + QString::number(size);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    const quint64 seed = seedOf(name);
    constexpr qint64 block = 1 << 20;
    QByteArray buf(block, Qt::Uninitialized);
    // The last block may be shorter, so only n bytes are hashed.
    for (qint64 off = 0; off < size; off += block) {
        const qint64 n = qMin(block, size - off);
        fill(seed, off, buf.data(), n);
        EVP_DigestUpdate(ctx.get(), buf.constData(), size_t(n));
    }
    unsigned char md[32];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &len);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex();
    cache.insert(key, hex);
    return hex;
}

} // namespace vendorsim
