#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace orvik {

// A verified installer held from its last check until its process has started. On Windows
// the file stays open with read sharing only, so no other process can rewrite, rename or
// delete it in between (the administrator prompt can take the user a while); elsewhere the
// check right before the start is what remains.
class InstallerHold {
public:
    virtual ~InstallerHold();

    // Opens and holds `path`, reads it through the hold and compares its size and SHA-256
    // (lower-case hex) with the catalog's, on a worker thread. A file that is gone,
    // unreadable or different raises DownloadFailed with the hash failure.
    static QCoro::Task<std::shared_ptr<InstallerHold>> verify(QString path, qint64 size, QString sha256);

    // The platform's hold; null when the file cannot be opened.
    static std::unique_ptr<InstallerHold> open(const QString& path);
    // The next bytes (at most `max`); empty at the end; none on an error.
    virtual std::optional<QByteArray> read(qint64 max) = 0;
};

} // namespace orvik
