#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vendorsim {

using Json = nlohmann::ordered_json;

std::string iso(const QDateTime& t);  // UTC, "2026-12-21T09:20:45Z"
std::string minutesAgo(double minutes);
QByteArray dump(const Json& j);        // compact
QByteArray dumpPretty(const Json& j);  // two-space indent, trailing newline
std::optional<Json> parseObject(const QByteArray& bytes);  // strict UTF-8 JSON object, else none
QByteArray b64url(const QByteArray& raw);
std::optional<QByteArray> fromB64url(const QByteArray& text);
QString str(const Json& j, const char* key, const QString& fallback = {});
std::string toStd(const QString& s);
// j[key] for reading hand-written scenario data: null when j is no object or lacks the key
// (a const operator[] on a missing key would end the process).
const Json& field(const Json& j, const char* key);

} // namespace vendorsim
