/*
 * Holds an installer on Windows through a win32::FileHold that is taken in the constructor and
 * lives as long as the object. open returns null when that hold is not valid.
 */
#include "core/install/installer_hold.h"

#include "platform/win32/file_hold.h"

#include <QDir>

namespace orvik {
namespace {

class ShareDenyingHold : public InstallerHold {
public:
    explicit ShareDenyingHold(const QString& path) : _file(QDir::toNativeSeparators(path).toStdWString()) {}
    bool valid() const { return _file.valid(); }
    std::optional<QByteArray> read(qint64 max) override {
        // The buffer starts at `max` bytes and is cut to the count read; a count of 0 gives the
        // empty array that ends holdAndCheck's loop.
        QByteArray bytes(max, Qt::Uninitialized);
        const long long got = _file.read(bytes.data(), static_cast<unsigned long>(max));
        if (got < 0)
            return std::nullopt;
        bytes.truncate(static_cast<qsizetype>(got));
        return bytes;
    }

private:
    win32::FileHold _file;
};

} // namespace

std::unique_ptr<InstallerHold> InstallerHold::open(const QString& path) {
    auto hold = std::make_unique<ShareDenyingHold>(path);
    if (!hold->valid())
        return nullptr;
    return hold;
}

} // namespace orvik
