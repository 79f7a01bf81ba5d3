/*
 * Builds the typed catalog from decoded JSON, from the root down through products to their Windows
 * and Android builds. Each level checks its own fields with the shared catalog_fields helpers and
 * throws at the first one that does not fit, so a single bad product fails the whole parse.
 * Signatures are not checked here.
 */
#include "core/catalog/catalog.h"

#include "core/catalog/catalog_fields.h"
#include "core/system/iso8601.h"

#include <array>

namespace orvik {

using namespace catalog_fields;

namespace {

// The value as the messages show it: a string as itself, anything else as JSON.
QString shown(const Json* v) {
    if (!v)
        return QStringLiteral("null");
    if (v->is_string())
        return toQString(*v);
    // The replace handler swaps invalid UTF-8 for a substitute character; the default one would
    // throw while the error message is being built.
    return QString::fromStdString(v->dump(-1, ' ', false, Json::error_handler_t::replace));
}

QStringList changelogLines(const Json& changelog, const char* key) {
    const Json* list = member(changelog, key);
    if (!list || list->is_null())
        return {};
    // A missing or null list means no lines, but any other non-array is a TypeError, and one
    // non-string entry rejects the list with a FormatError.
    if (!list->is_array())
        throw TypeError(QStringLiteral("changelog.") + QLatin1String(key) + QStringLiteral(": ожидался список"));
    QStringList lines;
    for (const Json& line : *list) {
        if (!line.is_string())
            throw FormatError(QStringLiteral("changelog"));
        lines.append(toQString(line));
    }
    return lines;
}

// Absent or null: no such build.
const Json* optionalObject(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return nullptr;
    // Only absence and null count as no build: "windows": [] throws instead of being skipped.
    return &requiredObject(v, key);
}

} // namespace

WindowsRelease WindowsRelease::fromJson(const Json& value) {
    static const QRegularExpression appIdRe = wholeValue("\\{[0-9A-F-]{36}\\}");
    // Slashes, backslashes and spaces are outside the set, so the name cannot carry a path:
    // "app-1.2.exe" passes, "bin/app.exe" does not.
    static const QRegularExpression exeRe = wholeValue("[A-Za-z0-9._-]+\\.exe");
    const Json& o = requiredObject(&value, "windows");
    WindowsRelease w;
    w.appId = requiredMatch(o, "appId", appIdRe, "Плохой AppId: ");
    w.exe = requiredMatch(o, "exe", exeRe, "Плохое имя exe: ");
    w.version = SemVer::parse(requiredString(o, "version"));
    w.date = requiredString(o, "date");
    const Json* admin = member(o, "admin");
    // Unlike the required fields this one is lenient: a missing value, null or the string "true"
    // all give false.
    w.admin = admin && admin->is_boolean() && admin->get<bool>();
    w.installer = ReleaseFile::fromJson(requiredObject(member(o, "installer"), "file"));
    return w;
}

AndroidRelease AndroidRelease::fromJson(const Json& value) {
    // At least one dot is needed: "org.app" passes, "app" does not.
    static const QRegularExpression packageRe = wholeValue("[a-z][a-z0-9_]*(\\.[a-z][a-z0-9_]*)+");
    const Json& o = requiredObject(&value, "android");
    AndroidRelease a;
    // Called for its check alone; the package name is not kept in AndroidRelease.
    requiredMatch(o, "package", packageRe, "Плохой package: ");
    a.version = SemVer::parse(requiredString(o, "version"));
    a.date = requiredString(o, "date");
    a.apk = ReleaseFile::fromJson(requiredObject(member(o, "apk"), "file"));
    return a;
}

CatalogProduct CatalogProduct::fromJson(const Json& value) {
    static const std::array<QLatin1String, 6> known = {
        QLatin1String("tweak"), QLatin1String("vpn"), QLatin1String("mail"),
        QLatin1String("id"),    QLatin1String("notes"), QLatin1String("hub")};
    const Json& o = requiredObject(&value, "product");
    CatalogProduct p;
    p.id = requiredString(o, "id");
    // Tested before the remaining fields, so an unknown product is reported as such whatever else
    // is wrong with it.
    if (std::find(known.begin(), known.end(), p.id) == known.end())
        throw FormatError(QStringLiteral("Неизвестный продукт: ") + p.id);
    // The changelog object itself is required, although either language list inside it may be
    // missing.
    const Json& changelog = requiredObject(member(o, "changelog"), "changelog");
    p.name = requiredString(o, "name");
    p.description = LocalText::fromJson(requiredObject(member(o, "description"), "text"));
    p.changelogRu = changelogLines(changelog, "ru");
    p.changelogEn = changelogLines(changelog, "en");
    // Both builds are optional, and a product with neither is still accepted.
    if (const Json* w = optionalObject(o, "windows"))
        p.windows = WindowsRelease::fromJson(*w);
    if (const Json* a = optionalObject(o, "android"))
        p.android = AndroidRelease::fromJson(*a);
    return p;
}

Catalog Catalog::fromJson(const Json& root) {
    const Json& o = requiredObject(&root, "catalog");
    const Json* format = member(o, "format");
    // JSON numbers compare by value, so 1.0 is accepted like 1, while the string "1" is refused.
    if (!format || !format->is_number() || *format != Json(1))
        throw FormatError(QStringLiteral("Неизвестный формат каталога: ") + shown(format));

    Catalog c;
    const QString issuedAt = requiredString(o, "issuedAt");
    const auto when = parseIso8601(issuedAt);
    if (!when)
        throw FormatError(QStringLiteral("issuedAt"));
    // Normalised to UTC: 12:00+03:00 is stored as 09:00. CatalogService hands this time to the
    // check of the next fetched catalog as its lower bound.
    c.issuedAt = when->toUTC();

    const Json* products = member(o, "products");
    if (!products || !products->is_array())
        throw FormatError(QStringLiteral("products"));
    // Must be present and non-empty, but the value is not stored.
    requiredString(o, "keyId");

    c.products.reserve(products->size());
    for (const Json& p : *products)
        c.products.push_back(CatalogProduct::fromJson(p));
    return c;
}

} // namespace orvik
