/*
 * Turns one JSON object of the catalog into a checked ReleaseFile, or throws FormatError at the
 * first field that fails. The fields are taken in the order name, url, sha256, size, so the
 * earliest bad one decides the message. The address rule stands apart in allowedUrl because
 * downloadVerified asks it again before it starts.
 */
#include "core/catalog/release_file.h"

#include "core/catalog/catalog_fields.h"
#include "core/system/endpoints.h"

#include <limits>

namespace orvik {

using namespace catalog_fields;

ReleaseFile ReleaseFile::fromJson(const Json& value) {
    static const QRegularExpression nameRe = wholeValue("[A-Za-z0-9._-]+");
    static const QRegularExpression shaRe = wholeValue("[0-9a-f]{64}");
    const Json& o = requiredObject(&value, "file");
    ReleaseFile f;
    f.name = requiredMatch(o, "name", nameRe, "Плохое имя файла: ");
    // "." and ".." fit the pattern but would name a directory, not a file in downloads.
    if (f.name == QLatin1String(".") || f.name == QLatin1String(".."))
        throw FormatError(QStringLiteral("Плохое имя файла: ") + f.name);

    const QString urlText = requiredString(o, "url");
    // StrictMode makes a malformed address invalid, where QUrl's default mode would try to repair
    // it.
    f.url = QUrl(urlText, QUrl::StrictMode);
    if (!f.url.isValid())
        throw FormatError(QStringLiteral("Неверный адрес: ") + f.url.errorString());
    if (!allowedUrl(f.url))
        throw FormatError(QStringLiteral("Чужой адрес файла: ") + f.url.toString());

    f.sha256 = requiredString(o, "sha256");
    if (!shaRe.match(f.sha256).hasMatch())
        throw FormatError(QStringLiteral("Плохой sha256"));

    const Json* size = member(o, "size");
    // A JSON integer (never a fraction such as 1.0) that fits 64 signed bits.
    const bool fits = size && isJsonInteger(*size) &&
                      (!size->is_number_unsigned() ||
                       size->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()));
    // `fits` comes first: it is false for a missing member, and it refuses 9223372036854775808
    // before get<qint64> could turn it negative.
    if (!fits || size->get<qint64>() <= 0)
        throw FormatError(QStringLiteral("Плохой размер"));
    f.size = size->get<qint64>();
    return f;
}

bool ReleaseFile::allowedUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;
    if (!url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@')))
        return false;
    const QString domain = Endpoints::current().vendorDomain.toLower();
    const QString host = url.host().toLower();
    // With an empty domain the suffix below would be a bare ".", which a host written with a
    // trailing dot would match.
    if (domain.isEmpty() || host.isEmpty())
        return false;
    // The added dot keeps the match on a whole label: for the domain example.com, dl.example.com
    // passes and notexample.com does not.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

} // namespace orvik
