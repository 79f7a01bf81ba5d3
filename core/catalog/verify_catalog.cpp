#include "core/catalog/verify_catalog.h"

#include "core/catalog/catalog_rejected.h"
#include "core/system/endpoints.h"
#include "core/system/errors.h"

#include <sodium.h>

namespace orvik {
namespace {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString shownKeyId(const Json& root) {
    auto it = root.find("keyId");
    if (it == root.end())
        return QStringLiteral("null");
    if (it->is_string())
        return toQString(*it);
    return QString::fromStdString(it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Standard base64 with its padding, nothing else inside: a signature file is written by
// our own tool, so any other shape is not one of ours.
std::optional<QByteArray> strictBase64(const QString& text) {
    const QByteArray ascii = text.toUtf8();
    if (ascii.isEmpty() || ascii.size() % 4 != 0)
        return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(ascii, QByteArray::Base64Encoding |
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

} // namespace

Catalog verifyCatalog(const QByteArray& bytes, const QString& signatureText,
                      std::optional<QDateTime> notOlderThan) {
    // 1. UTF-8 JSON object (the parser refuses invalid UTF-8).
    const auto root = tryParseJson(bytes);
    if (!root || !root->is_object())
        throw CatalogRejected(QStringLiteral("не JSON"));

    // 2. A key we have built in.
    const auto& keys = Endpoints::current().catalogKeys;
    auto keyIdIt = root->find("keyId");
    const bool named = keyIdIt != root->end() && keyIdIt->is_string();
    const auto key = named ? keys.constFind(toQString(*keyIdIt)) : keys.constEnd();
    if (key == keys.constEnd() || key->size() != crypto_sign_PUBLICKEYBYTES)
        throw CatalogRejected(QStringLiteral("неизвестный ключ ") + shownKeyId(*root));

    // 3. The signature text.
    const auto signature = strictBase64(signatureText.trimmed());
    if (!signature)
        throw CatalogRejected(QStringLiteral("подпись не base64"));
    if (signature->size() != crypto_sign_BYTES)
        throw CatalogRejected(QStringLiteral("длина подписи"));

    // 4. Over the bytes as received, not over anything decoded from them.
    if (!sodiumReady() ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                    reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    static_cast<unsigned long long>(bytes.size()),
                                    reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        throw CatalogRejected(QStringLiteral("подпись не сходится"));

    // 5. The model.
    Catalog catalog;
    try {
        catalog = Catalog::fromJson(*root);
    } catch (const FormatError& e) {
        throw CatalogRejected(QStringLiteral("формат: ") + e.message());
    }

    // 6. Never back to an older catalog; the same time is fine.
    if (notOlderThan && catalog.issuedAt < *notOlderThan)
        throw CatalogRejected(QStringLiteral("каталог старше уже принятого"));
    return catalog;
}

} // namespace orvik
