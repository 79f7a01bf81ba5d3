#include "core/install/installer_hold.h"

#include <QFile>

namespace orvik {
namespace {

// POSIX has no share modes: the file is read through this descriptor right before the start.
class ReadHold : public InstallerHold {
public:
    explicit ReadHold(const QString& path) : _file(path) {}
    bool open() { return _file.open(QIODevice::ReadOnly); }
    std::optional<QByteArray> read(qint64 max) override {
        QByteArray bytes = _file.read(max);
        if (_file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    }

private:
    QFile _file;
};

} // namespace

std::unique_ptr<InstallerHold> InstallerHold::open(const QString& path) {
    auto hold = std::make_unique<ReadHold>(path);
    if (!hold->open())
        return nullptr;
    return hold;
}

} // namespace orvik
