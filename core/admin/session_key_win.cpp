// The owner session file on Windows: DPAPI for the current user (platform/win32).
#include "core/admin/dpapi.h"
#include "core/admin/owner_session.h"

namespace orvik {
namespace {
QByteArray run(std::vector<std::uint8_t> (*fn)(const std::vector<std::uint8_t>&), const QByteArray& bytes) {
    const std::vector<std::uint8_t> in(bytes.begin(), bytes.end());
    const std::vector<std::uint8_t> out = fn(in); // throws on a DPAPI failure
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}
} // namespace

QByteArray OwnerSession::_platformProtect(const QByteArray& bytes) { return run(&win32::dpapiProtect, bytes); }
QByteArray OwnerSession::_platformUnprotect(const QByteArray& bytes) { return run(&win32::dpapiUnprotect, bytes); }

} // namespace orvik
