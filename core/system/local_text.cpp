/*
 * Builds a language pair from JSON, throwing on the first unusable field.
 */
#include "core/system/local_text.h"

#include "core/system/errors.h"

namespace orvik {

LocalText LocalText::fromJson(const Json& value) {
    if (!value.is_object())
        throw FormatError(QStringLiteral("Ожидался объект: text"));
    auto field = [&](const char* key) {
        // A missing, non-string or empty field gives the same error; "ru" is checked first, so it
        // alone is named when both are bad.
        auto it = value.find(key);
        if (it == value.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            throw FormatError(QStringLiteral("Нет поля ") + QLatin1String(key));
        return toQString(*it);
    };
    LocalText t;
    t.ru = field("ru");
    t.en = field("en");
    return t;
}

} // namespace orvik
