#pragma once

#include "core/catalog/release_file.h"
#include "core/system/errors.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace orvik {

// A download that did not produce a proven file. `message()` is the short Russian reason
// ("нет связи", "SHA256 не совпал", ...); as a HubError its text is
// "Загрузка не удалась: <reason>".
class DownloadFailed : public HubError {
public:
    explicit DownloadFailed(const QString& message, bool hashMismatch = false)
        : HubError(QStringLiteral("Загрузка не удалась: ") + message),
          _message(message), _hashMismatch(hashMismatch) {}
    const QString& message() const noexcept { return _message; }
    // True only when the bytes arrived in full but their digest differed.
    bool hashMismatch() const noexcept { return _hashMismatch; }

private:
    QString _message;
    bool _hashMismatch;
};

// The platform's file error: an already present download could not be read.
class FileError : public HubError {
public:
    using HubError::HubError;
};

// Completes once, from the caller's side. A download watching it stops at the next chunk
// that arrives; one whose body has stalled stops at once.
class CancelSignal {
public:
    void cancel() {
        if (_done)
            return;
        _done = true;
        auto listeners = std::move(_listeners);
        for (auto& f : listeners)
            f();
    }
    bool isCancelled() const noexcept { return _done; }
    // `f` runs once, when cancel() comes (at once when it already came).
    void onCancel(std::function<void()> f) {
        if (_done)
            f();
        else
            _listeners.push_back(std::move(f));
    }

private:
    bool _done = false;
    std::vector<std::function<void()>> _listeners;
};

using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// Writes a closed file's data through to the disk (not only into the system's cache);
// false when that fails. The platform's by default; tests watch it.
using DiskSync = std::function<bool(const QString& path)>;
DiskSync& downloadDiskSync();
bool syncFileToDisk(const QString& path);

// Fetches `file` into the downloads directory and returns the path of the verified file:
// written to "<name>.part" while hashed, flushed to disk and moved to its name only when
// size and SHA-256 are exactly the catalog's. A valid file already there is returned
// without a request. ".part" files left in the folder by an earlier run (not those of
// downloads still running) are removed when a download starts.
// `client` may be null (the routine then uses and closes its own); a given client is
// never closed. `headDeadline` bounds the wait for the response head; a body that
// delivers no byte for `stallDeadline` fails with the network reason.
// Fails with DownloadFailed; a present target that cannot be read fails with FileError.
QCoro::Task<QString> downloadVerified(ReleaseFile file, DownloadProgress onProgress = {},
                                      std::shared_ptr<CancelSignal> cancel = {},
                                      QNetworkAccessManager* client = nullptr,
                                      std::chrono::milliseconds headDeadline = std::chrono::seconds(30),
                                      std::chrono::milliseconds stallDeadline = std::chrono::seconds(60));

} // namespace orvik
