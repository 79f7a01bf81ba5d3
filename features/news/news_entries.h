#pragma once

#include "core/catalog/catalog.h"
#include "core/catalog/semver.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orvik {

// One item of the News feed: the current release of a product on one platform, or on both
// when their versions are equal.
struct NewsEntry {
    CatalogProduct product;
    SemVer version;
    std::optional<QDateTime> date; // the release's "date" text when it parses as ISO 8601
    QString platform;              // "windows" or "android"
    bool both = false;
};

// Every product's releases (the hub included), newest first; undated entries last; on equal
// dates the preferred platform (`windows`: Windows) first, then by product name.
std::vector<NewsEntry> newsEntries(const Catalog* catalog, bool windows);

// "March 5, 2026" / "5 марта 2026", from the date's own calendar fields.
QString newsDate(const QDateTime& date);

} // namespace orvik
