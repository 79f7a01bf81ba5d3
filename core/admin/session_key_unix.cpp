// The owner session file on Linux: sealed with a random key that the desktop's Secret
// Service keeps for this user. Without a usable Secret Service protecting fails, so the
// session lives for this run only; a stored file is then kept (the keyring may unlock later)
// and the run starts signed out. Only a file the key does not open is deleted.
#include "core/admin/owner_session.h"
#include "core/admin/session_seal.h"
#include "core/system/errors.h"
#include "platform/linux/secret_service.h"

namespace orvik {
namespace {

SecretServiceItem keyItem() {
    return SecretServiceItem{"org.orvik.OrvikHub.SessionKey",
                             {{"application", "OrvikHub"}, {"user", SecretServiceItem::currentUser()}}};
}

std::optional<QByteArray> decodeKey(const std::string& text) {
    auto raw = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!raw || raw.decoded.size() != 32)
        return std::nullopt;
    return raw.decoded;
}

QByteArray sessionKey(bool create) {
    const SecretServiceItem item = keyItem();
    const auto found = item.lookup();
    if (!found.reachable)
        throw SessionKeyUnavailable(QStringLiteral("no usable Secret Service"));
    if (found.secret) {
        if (auto key = decodeKey(*found.secret))
            return *key;
    }
    if (!create)
        throw HubError(QStringLiteral("no session key"));
    const QByteArray key = secureRandomBytes(32);
    if (!item.store("Orvik Hub owner session key", key.toBase64().toStdString()))
        throw HubError(QStringLiteral("the Secret Service did not keep the key"));
    return key;
}

} // namespace

QByteArray OwnerSession::_platformProtect(const QByteArray& bytes) { return sealWithKey(sessionKey(true), bytes); }

QByteArray OwnerSession::_platformUnprotect(const QByteArray& bytes) {
    auto plain = openWithKey(sessionKey(false), bytes);
    if (!plain)
        throw HubError(QStringLiteral("the session file does not open"));
    return *plain;
}

} // namespace orvik
