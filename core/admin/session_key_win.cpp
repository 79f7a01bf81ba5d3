// The owner session file on Windows: DPAPI for the current user (platform/win32).
#include "core/admin/dpapi.h"
#include "core/admin/owner_session.h"
#include "core/system/errors.h"

namespace orvik {
namespace {
QByteArray run(bool (*fn)(const std::string&, std::string&), const QByteArray& bytes) {
    std::string out;
    if (!fn(bytes.toStdString(), out))
        throw HubError(QStringLiteral("DPAPI failed"));
    return QByteArray::fromStdString(out);
}
} // namespace

QByteArray OwnerSession::_platformProtect(const QByteArray& bytes) { return run(&win32::dpapiProtect, bytes); }
QByteArray OwnerSession::_platformUnprotect(const QByteArray& bytes) { return run(&win32::dpapiUnprotect, bytes); }

} // namespace orvik
