#pragma once

#include "core/system/json.h"

#include <QString>
#include <QUrl>

namespace orvik {

// One downloadable file of the catalog: where it lies and exactly what it must be.
struct ReleaseFile {
    QString name;   // letters, digits, ".", "_" and "-" only; never "." or ".."
    QUrl url;       // always passes allowedUrl
    qint64 size = 0;
    QString sha256; // 64 lower-case hex digits

    // Reads a release file object; FormatError with the catalog's message otherwise.
    static ReleaseFile fromJson(const Json& value);

    // https, a host that is the vendor's domain or below it, and no user info.
    static bool allowedUrl(const QUrl& url);

    bool operator==(const ReleaseFile&) const = default;
};

} // namespace orvik
