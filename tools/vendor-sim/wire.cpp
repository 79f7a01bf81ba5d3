/*
 * Converts between Qt values, JSON and the text forms used on the wire. Malformed input comes back
 * as none, null or a fallback where a reader can expect it, so callers test the result and need
 * not catch exceptions.
 */
#include "wire.h"

namespace vendorsim {

std::string iso(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODate).toStdString();
}

std::string minutesAgo(double minutes) {
    // Fractions work to the second: 1.5 minutes becomes -90 seconds.
    return iso(QDateTime::currentDateTimeUtc().addSecs(qint64(-minutes * 60)));
}

QByteArray dump(const Json& j) {
    // Throws if a string in the document is not valid UTF-8.
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray dumpPretty(const Json& j) {
    const std::string s = j.dump(2) + "\n";
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::optional<Json> parseObject(const QByteArray& bytes) {
    try {
        Json j = Json::parse(bytes.begin(), bytes.end());
        if (j.is_object())
            return j;
    } catch (const Json::exception&) {
    }
    return std::nullopt;
}

QByteArray b64url(const QByteArray& raw) {
    // Bytes FB FF give "-_8", where ordinary base64 gives "+/8=".
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromB64url(const QByteArray& text) {
    auto r = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

QString str(const Json& j, const char* key, const QString& fallback) {
    if (j.is_object() && j.contains(key) && j[key].is_string())
        return QString::fromStdString(j[key].get<std::string>());
    return fallback;
}

std::string toStd(const QString& s) { return s.toStdString(); }

const Json& field(const Json& j, const char* key) {
    // Static, so the returned reference outlives the call. A found value lives only as long as j.
    static const Json null;
    if (!j.is_object())
        return null;
    const auto it = j.find(key);
    return it == j.end() ? null : *it;
}

} // namespace vendorsim
