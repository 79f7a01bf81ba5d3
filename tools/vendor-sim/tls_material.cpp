/*
 * Builds a certificate authority and a localhost server certificate signed by it, entirely through
 * OpenSSL objects in memory. Each certificate is filled in, given its extensions and signed last,
 * because the signature covers everything before it. The authority comes first, since the server
 * certificate takes its issuer name and key identifier from it. Any failed check throws, and the
 * smart pointers release what was already made.
 */
#include "tls_material.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace vendorsim {
namespace {

// Turns a C free function into a deleter type without state, so it need not be passed to each
// unique_ptr.
template <auto F> struct Deleter {
    template <class T> void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

KeyPtr newKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

void addExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // "hash" is computed from the subject's key and "keyid" is read from the issuer, so both
    // certificates must be in the context.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so the local extension is still ours to free.
    X509_EXTENSION_free(ext);
}

CertPtr newCert(EVP_PKEY* key, const char* cn, X509* issuer) {
    CertPtr cert(X509_new());
    check(cert != nullptr, "cert");
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clears the top bit, so the serial stays below 2^63 and is encoded without an extra leading
    // zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from an hour ago, which tolerates a client clock running slightly behind, until 30
    // days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Orvik vendor simulator"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // Without an issuer the certificate names itself. The name is copied here, so both entries
    // must already be in it.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

QByteArray pem(auto write) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(write(bio.get()) == 1, "pem");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO, so it is copied before the BIO is freed on return.
    return QByteArray(data, int(n));
}

} // namespace

TlsMaterial TlsMaterial::generate() {
    KeyPtr caKey = newKey();
    CertPtr ca = newCert(caKey.get(), "Orvik Sim Local CA", nullptr);
    addExt(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExt(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be present before the leaf is built: its authority key identifier is read from this
    // one.
    addExt(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // X509_sign returns the signature length, hence the test for above zero and not for 1.
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "sign ca");

    KeyPtr key = newKey();
    CertPtr leaf = newCert(key.get(), "localhost", ca.get());
    addExt(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExt(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    addExt(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExt(leaf.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    addExt(leaf.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExt(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(leaf.get(), caKey.get(), EVP_sha256()) > 0, "sign leaf");

    TlsMaterial m;
    m.caPem = pem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); });
    m.serverCertPem = pem([&](BIO* b) { return PEM_write_bio_X509(b, leaf.get()); });
    m.serverKeyPem = pem([&](BIO* b) {
        // The null cipher writes the key unencrypted. The authority's key is not returned, so
        // nothing more can be signed with it after this function.
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return m;
}

} // namespace vendorsim
