#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace orvik {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Strict decode: invalid JSON or invalid UTF-8 throws FormatError.
Json parseJson(const QByteArray& bytes);
// Same, but nothing instead of an exception.
std::optional<Json> tryParseJson(const QByteArray& bytes);

// A JSON integer (not a fraction like 3600.0).
inline bool isJsonInteger(const Json& v) { return v.is_number_integer() || v.is_number_unsigned(); }

inline QString toQString(const Json& v) { return QString::fromStdString(v.get<std::string>()); }
inline std::string toStd(const QString& s) { return s.toStdString(); }

// Compact, key order kept, UTF-8.
QByteArray dumpCompact(const OrderedJson& v);
// Two-space indent, one member per line, no trailing newline.
QByteArray dumpPretty(const OrderedJson& v);

} // namespace orvik
