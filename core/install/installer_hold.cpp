/*
 * Checks an installer's size and SHA-256 through the same open file that then stays held, so the
 * bytes hashed are those of the file the hold covers. verify runs holdAndCheck on a worker; each
 * failed check comes back as an empty Checked, which verify turns into DownloadFailed after the
 * await.
 */
#include "core/install/installer_hold.h"

#include "core/install/download_verified.h"
#include "core/system/sha256.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace orvik {
namespace {

constexpr qint64 kChunk = 256 * 1024;

struct Checked {
    std::shared_ptr<InstallerHold> hold; // null: not the catalog's file
};

// Runs on a worker: only the value comes back.
Checked holdAndCheck(const QString& path, qint64 size, const QString& sha256) {
    std::shared_ptr<InstallerHold> hold = InstallerHold::open(path);
    if (!hold)
        return {};
    Sha256 hash;
    qint64 total = 0;
    for (;;) {
        const auto chunk = hold->read(kChunk);
        if (!chunk)
            return {};
        if (chunk->isEmpty())
            break;
        total += chunk->size();
        // Stops at the first chunk past the expected size, so a far larger file is not read to its
        // end; a shorter one is caught after the loop.
        if (total > size)
            return {};
        hash.addData(*chunk);
    }
    if (total != size || QString::fromLatin1(hash.result().toHex()) != sha256)
        return {};
    return {std::move(hold)};
}

} // namespace

InstallerHold::~InstallerHold() = default;

QCoro::Task<std::shared_ptr<InstallerHold>> InstallerHold::verify(QString path, qint64 size, QString sha256) {
    const Checked checked = co_await QtConcurrent::run(holdAndCheck, path, size, sha256);
    if (!checked.hold)
        throw DownloadFailed(QStringLiteral("SHA256 не совпал"), true);
    co_return checked.hold;
}

} // namespace orvik
