#pragma once

#include "core/catalog/catalog.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace orvik {

// The one gate for every catalog, fetched or cached: the exact bytes must carry a valid
// Ed25519 signature by a built-in key named in "keyId" before the document is parsed.
// Fails with CatalogRejected; a parser failure that is not a format error (the changelog
// type error) passes through unchanged. `notOlderThan` refuses a catalog issued earlier.
Catalog verifyCatalog(const QByteArray& bytes, const QString& signatureText,
                      std::optional<QDateTime> notOlderThan = std::nullopt);

} // namespace orvik
