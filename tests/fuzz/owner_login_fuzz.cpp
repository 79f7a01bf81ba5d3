// Fuzz target for the sign-in redirect handling: the query of a redirect target, its form
// decoding, and the nonce check of an ID token.
//
// The whole input is tried as a redirect target and as an ID token (no crash, no hang).
// Split at NUL bytes it also gives: a nonce, a token payload, then key/value pairs.
//   - the pairs form-encoded into "/callback?…#…" decode back to the same pairs, in order;
//   - a token whose payload (a JSON object) lacks "nonce" never matches; with the nonce
//     set, it matches that nonce and no other.

#include "core/admin/owner_login.h"
#include "core/system/json.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using orvik::OwnerLogin;

void fail(const char* what) { orvik::fuzz::bug("owner login", what); }

QString tokenWith(const QByteArray& payload) {
    return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") + OwnerLogin::_b64url(payload) + QStringLiteral(".c2ln");
}

void checkNonce(const QString& nonce, const QByteArray& payload) {
    auto doc = orvik::tryParseJson(payload);
    if (!doc || !doc->is_object())
        return;
    doc->erase("nonce");
    const QString without = tokenWith(orvik::dumpCompact(*doc));
    if (OwnerLogin::nonceMatches(without, nonce) || OwnerLogin::nonceMatches(without, QString()))
        fail("a token without a nonce matched");
    (*doc)["nonce"] = orvik::toStd(nonce);
    const QString with = tokenWith(orvik::dumpCompact(*doc));
    if (!OwnerLogin::nonceMatches(with, nonce))
        fail("a token with the nonce did not match it");
    if (OwnerLogin::nonceMatches(with, nonce + QLatin1Char('x')) ||
        (!nonce.isEmpty() && OwnerLogin::nonceMatches(with, nonce.chopped(1))))
        fail("a token matched a nonce it does not carry");
}

void checkRoundTrip(const QList<QByteArray>& parts, const QByteArray& fragment) {
    QList<QPair<QString, QString>> params;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        params.append({QString::fromUtf8(parts[i]), QString::fromUtf8(parts[i + 1])});
    const QByteArray target = "/callback?" + OwnerLogin::_formEncode(params) + '#' + fragment;
    if (OwnerLogin::_formDecode(OwnerLogin::_queryOf(target)) != params)
        fail("form-encoded pairs did not decode back");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = orvik::fuzz::bytesOf(data, size);

    const QByteArray query = OwnerLogin::_queryOf(bytes);
    if (query.contains('#') || (!query.isEmpty() && !bytes.contains('?' + query)))
        fail("a query that is not the part between ? and #");
    OwnerLogin::_formDecode(query);
    OwnerLogin::_formDecode(bytes);
    const QString raw = QString::fromLatin1(bytes);
    OwnerLogin::nonceMatches(raw, QStringLiteral("n"));

    const QList<QByteArray> parts = bytes.split('\0');
    if (parts.size() >= 2)
        checkNonce(QString::fromUtf8(parts[0]), parts[1]);
    if (parts.size() >= 3)
        checkRoundTrip(parts.mid(2), parts[0]);
    return 0;
}
