/*
 * Holds the one set of vendor addresses and catalog keys in force for the process. storage() fills
 * it from the compiled-in values on first use, current() reads it and setCurrent() overwrites it.
 * With ORVIK_DEV defined, applyDevOverride() merges a JSON file over a fresh built-in set and
 * installs the result only if the whole file was accepted.
 */
#include "core/system/endpoints.h"

#include "core/system/files.h"
#include "core/system/json.h"

#include <QUrl>

namespace orvik {
namespace {

// Production catalog signing key. Only the public half exists in this repository.
constexpr const char* kHubKeyId = "hub-2026-11";
constexpr const char* kHubKey = ORVIK_CATALOG_KEY_HUB_2026_11;

// current() hands out a reference to this same object, so setCurrent() also changes what holders
// of an earlier reference see.
Endpoints& storage() {
    static Endpoints e = Endpoints::builtIn();
    return e;
}

// Its only caller is compiled under ORVIK_DEV, hence maybe_unused.
[[maybe_unused]] bool isHttpsUrl(const QString& s) {
    const QUrl u(s, QUrl::StrictMode);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

} // namespace

std::optional<QByteArray> decodeBase64Url(const QByteArray& text) {
    // Without the abort flag Qt skips invalid characters and decodes the rest, so a damaged key
    // would come out as other bytes instead of an error.
    auto r = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

Endpoints Endpoints::builtIn() {
    Endpoints e;
    e.vendorDomain = QStringLiteral(ORVIK_VENDOR_DOMAIN);
    e.statusApiBase = QStringLiteral(ORVIK_STATUS_API_BASE);
    e.catalogBase = QStringLiteral(ORVIK_CATALOG_BASE);
    e.oidcIssuer = QStringLiteral(ORVIK_OIDC_ISSUER);
    e.siteUrl = QStringLiteral(ORVIK_SITE_URL);
    e.ownerTokenPrefix = QStringLiteral(ORVIK_OWNER_TOKEN_PREFIX);
    // The result is dereferenced directly, so the compiled-in key must be valid base64url.
    e.catalogKeys.insert(QString::fromLatin1(kHubKeyId), *decodeBase64Url(QByteArray(kHubKey)));
    return e;
}

const Endpoints& Endpoints::current() { return storage(); }

void Endpoints::setCurrent(const Endpoints& e) { storage() = e; }

#ifdef ORVIK_DEV
// Fields are written as they are read, so after an error `e` may hold part of the file. Callers
// pass a copy they can drop, not the set in force.
std::optional<QString> Endpoints::mergeVendorFile(Endpoints& e, const QByteArray& text) {
    auto doc = tryParseJson(text);
    if (!doc || !doc->is_object())
        return QStringLiteral("ORVIK_HUB_VENDOR: the file is not a JSON object");
    auto bad = [](const std::string& key) {
        return QStringLiteral("ORVIK_HUB_VENDOR: bad value for \"%1\"").arg(QString::fromStdString(key));
    };
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        // The four address keys share one check below; for other keys this stays null and the
        // later branches decide.
        QString* urlField = nullptr;
        if (key == "statusApiBase")
            urlField = &e.statusApiBase;
        else if (key == "catalogBase")
            urlField = &e.catalogBase;
        else if (key == "oidcIssuer")
            urlField = &e.oidcIssuer;
        else if (key == "siteUrl")
            urlField = &e.siteUrl;
        if (urlField) {
            if (!v.is_string() || !isHttpsUrl(toQString(v)))
                return bad(key);
            *urlField = toQString(v);
        } else if (key == "vendorDomain") {
            if (!v.is_string() || v.get_ref<const std::string&>().empty())
                return bad(key);
            e.vendorDomain = toQString(v).toLower();
        } else if (key == "ownerTokenPrefix") {
            // The size counts UTF-8 bytes, not characters: three ASCII letters pass, three
            // Cyrillic ones (six bytes) do not.
            if (!v.is_string() || v.get_ref<const std::string&>().size() != 3)
                return bad(key);
            e.ownerTokenPrefix = toQString(v);
        } else if (key == "caCertificates") {
            if (!v.is_array())
                return bad(key);
            // Each element is the path of a PEM file, which may hold several certificates; a file
            // that yields none is an error.
            for (const Json& p : v) {
                if (!p.is_string())
                    return bad(key);
                auto pem = readWholeFile(toQString(p));
                if (!pem)
                    return bad(key);
                const auto certs = QSslCertificate::fromData(*pem, QSsl::Pem);
                if (certs.isEmpty())
                    return bad(key);
                e.caCertificates.append(certs);
            }
        } else if (key == "catalogKeys") {
            if (!v.is_object())
                return bad(key);
            for (auto k = v.begin(); k != v.end(); ++k) {
                if (!k.value().is_string() || k.key().empty())
                    return bad(key);
                auto raw = decodeBase64Url(QByteArray::fromStdString(k.value().get<std::string>()));
                // A 32-byte key is 43 base64url characters without padding. Keys from the file
                // join the built-in ones, and an id already present gets the new key.
                if (!raw || raw->size() != 32)
                    return bad(key);
                e.catalogKeys.insert(QString::fromStdString(k.key()), *raw);
            }
        } else {
            // An unknown key is an error, so a misspelt name cannot leave a built-in value in
            // force unnoticed.
            return QStringLiteral("ORVIK_HUB_VENDOR: unknown key \"%1\"").arg(QString::fromStdString(key));
        }
    }
    return std::nullopt;
}
#endif

std::optional<QString> Endpoints::applyDevOverride() {
#ifdef ORVIK_DEV
    const QString path = qEnvironmentVariable("ORVIK_HUB_VENDOR");
    // An unset variable and an empty one read the same: the built-in values stay.
    if (path.isEmpty())
        return std::nullopt;
    auto text = readWholeFile(path);
    if (!text)
        return QStringLiteral("ORVIK_HUB_VENDOR: cannot read %1").arg(path);
    Endpoints e = builtIn();
    if (auto err = mergeVendorFile(e, *text))
        return err;
    setCurrent(e);
#endif
    return std::nullopt;
}

} // namespace orvik
