#pragma once

#include "core/catalog/release_file.h"
#include "core/catalog/semver.h"
#include "core/system/json.h"
#include "core/system/local_text.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvik {

struct WindowsRelease {
    SemVer version;
    QString date;  // as written; not validated here
    QString appId; // "{GUID}", upper-case hex
    QString exe;
    bool admin = false;
    ReleaseFile installer;

    static WindowsRelease fromJson(const Json& value);
};

struct AndroidRelease {
    SemVer version;
    QString date;
    ReleaseFile apk;

    static AndroidRelease fromJson(const Json& value);
};

struct CatalogProduct {
    QString id; // "tweak", "vpn", "mail", "id", "notes" or "hub"
    QString name;
    LocalText description;
    QStringList changelogRu;
    QStringList changelogEn;
    std::optional<WindowsRelease> windows;
    std::optional<AndroidRelease> android;

    static CatalogProduct fromJson(const Json& value);
};

// The signed list of the vendor's programs. An immutable value: the service replaces it
// whole, and shares it as std::shared_ptr<const Catalog>.
struct Catalog {
    QDateTime issuedAt; // UTC
    std::vector<CatalogProduct> products; // document order = display order

    // The whole model from the decoded document, or FormatError (TypeError for a changelog
    // list that is not an array). Never a partial catalog.
    static Catalog fromJson(const Json& root);
};

} // namespace orvik
