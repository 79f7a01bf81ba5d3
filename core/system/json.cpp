/*
 * Wraps the JSON library's parsing and output for Qt byte arrays.
 */
#include "core/system/json.h"

#include "core/system/errors.h"

namespace orvik {

Json parseJson(const QByteArray& bytes) {
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        throw FormatError(QString::fromUtf8(e.what()));
    }
}

std::optional<Json> tryParseJson(const QByteArray& bytes) {
    // The last argument turns exceptions off; a syntax error then gives a discarded value, tested
    // below.
    Json v = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (v.is_discarded())
        return std::nullopt;
    return v;
}

QByteArray dumpCompact(const OrderedJson& v) {
    // With `replace`, invalid UTF-8 in a string is written as U+FFFD instead of throwing.
    return QByteArray::fromStdString(v.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

QByteArray dumpPretty(const OrderedJson& v) {
    return QByteArray::fromStdString(v.dump(2, ' ', false, OrderedJson::error_handler_t::replace));
}

} // namespace orvik
