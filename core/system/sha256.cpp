/*
 * Wraps an OpenSSL digest context owned from constructor to destructor: feed chunks in order, then
 * take the result once.
 */
#include "core/system/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace orvik {

Sha256::Sha256() : _ctx(EVP_MD_CTX_new()) {
    if (!_ctx || EVP_DigestInit_ex(_ctx, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // freeing null is allowed.
        EVP_MD_CTX_free(_ctx);
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(_ctx); }

void Sha256::addData(const char* data, qsizetype size) {
    if (size > 0)
        EVP_DigestUpdate(_ctx, data, static_cast<size_t>(size));
}

QByteArray Sha256::result() {
    QByteArray out(32, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(_ctx, reinterpret_cast<unsigned char*>(out.data()), &length);
    return out;
}

QByteArray Sha256::hash(const QByteArray& bytes) {
    Sha256 h;
    h.addData(bytes);
    return h.result();
}

} // namespace orvik
