#pragma once

#include <QByteArray>

#include <memory>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace orvik {

// The hub's one SHA-256, fed in chunks. OpenSSL's EVP digest uses the CPU's SHA
// extensions where present (about four times sha256sum here), so hashing never bounds a
// download.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(const char* data, qsizetype size);
    void addData(const QByteArray& bytes) { addData(bytes.constData(), bytes.size()); }
    // The 32-byte digest; the object is spent afterwards.
    QByteArray result();
    static QByteArray hash(const QByteArray& bytes);

private:
    EVP_MD_CTX* _ctx;
};

} // namespace orvik
