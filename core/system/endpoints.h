#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QString>

#include <optional>

namespace orvik {

// The vendor's endpoints and the catalog key table. Built in; a dev build may
// override them from the file named by ORVIK_HUB_VENDOR.
struct Endpoints {
    QString vendorDomain;
    QString statusApiBase;
    QString catalogBase;
    QString oidcIssuer;
    QString siteUrl;
    QString ownerTokenPrefix;
    // Trusted in addition to the system's certificates (dev builds only).
    QList<QSslCertificate> caCertificates;
    // Key id → raw 32-byte Ed25519 public key.
    QMap<QString, QByteArray> catalogKeys;

    static Endpoints builtIn();
    static const Endpoints& current();
    // Tests and the dev override replace the values in force.
    static void setCurrent(const Endpoints& e);

    // Dev builds: applies the file named by ORVIK_HUB_VENDOR, if set. Returns the one-line
    // error for an unreadable file, an unknown key or a bad value.
    static std::optional<QString> applyDevOverride();
#ifdef ORVIK_DEV
    // Merges a vendor file's JSON text into `base`; the error text on failure.
    static std::optional<QString> mergeVendorFile(Endpoints& base, const QByteArray& json);
#endif
};

// Decodes unpadded or padded base64url; nothing on any invalid character.
std::optional<QByteArray> decodeBase64Url(const QByteArray& text);

} // namespace orvik
