#pragma once

// Shared rules of the catalog parser: required strings, objects and whole-value patterns.

#include "core/system/errors.h"
#include "core/system/json.h"

#include <QRegularExpression>
#include <QString>

namespace orvik::catalog_fields {

// Present, a JSON string, not empty; else "Нет поля <key>".
inline QString requiredString(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw FormatError(QStringLiteral("Нет поля ") + QLatin1String(key));
    return toQString(*it);
}

// A JSON object (absence included in "not"); else "Ожидался объект: <label>".
inline const Json& requiredObject(const Json* value, const char* label) {
    if (!value || !value->is_object())
        throw FormatError(QStringLiteral("Ожидался объект: ") + QLatin1String(label));
    return *value;
}

inline const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The pattern must cover the whole value ("$" alone would let a trailing newline through).
inline QRegularExpression wholeValue(const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

inline QString requiredMatch(const Json& object, const char* key, const QRegularExpression& re,
                             const char* errorPrefix) {
    const QString value = requiredString(object, key);
    if (!re.match(value).hasMatch())
        throw FormatError(QString::fromUtf8(errorPrefix) + value);
    return value;
}

} // namespace orvik::catalog_fields
