#include "core/install/download_verified.h"

#include "core/system/app_paths.h"
#include "core/system/endpoints.h"
#include "core/system/http.h"
#include "core/system/one_shot_wake.h"
#include "core/system/sha256.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <optional>

namespace orvik {
namespace {

constexpr qint64 kChunk = 256 * 1024;
// Flow control: the reply keeps at most this much unread, so memory stays flat however
// fast the network is compared to the disk.
constexpr qint64 kReplyBuffer = 1024 * 1024;

// Resumes the awaiting coroutine after the reply's next head, readyRead or finished (or its
// destruction). The head counts: a head without any body byte emits no readyRead. The resume is posted, so the coroutine never runs inside the client's own
// signal emission (it may delete the client).
class NextReplyEvent {
public:
    explicit NextReplyEvent(QNetworkReply* reply) : _reply(reply) {}
    bool await_ready() const noexcept {
        return !_reply || _reply->bytesAvailable() > 0 || _reply->isFinished();
    }
    void await_suspend(std::coroutine_handle<> h) {
        OneShotWake(h)
            .on(_reply.data(), &QNetworkReply::readyRead)
            .on(_reply.data(), &QNetworkReply::finished)
            .on(_reply.data(), &QObject::destroyed)
            .on(_reply.data(), &QNetworkReply::metaDataChanged);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> _reply;
};

// Ends the reply however the download ends; a reply its client already destroyed is gone.
struct ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard() {
        if (!reply)
            return;
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};

struct PresentFile {
    bool readable = false;
    QString sha256; // lower-case hex
};

// Runs on a worker: only the value comes back.
PresentFile hashPresentFile(const QString& path) {
    PresentFile r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    Sha256 hash;
    QByteArray buffer;
    while (!f.atEnd()) {
        buffer = f.read(kChunk);
        if (f.error() != QFileDevice::NoError)
            return r;
        hash.addData(buffer);
    }
    r.readable = true;
    r.sha256 = QString::fromLatin1(hash.result().toHex());
    return r;
}

QString noConnection() { return QStringLiteral("нет связи"); }

// The ".part" files of the downloads running in this process; every other one in the
// folder is left from an earlier run.
QSet<QString>& runningParts() {
    static QSet<QString> parts;
    return parts;
}

void removeStaleParts(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (!runningParts().contains(path))
            QFile::remove(path);
    }
}

// Registered while its download runs.
struct RunningPart {
    QString path;
    explicit RunningPart(QString p) : path(std::move(p)) { runningParts().insert(path); }
    ~RunningPart() { runningParts().remove(path); }
    RunningPart(const RunningPart&) = delete;
    RunningPart& operator=(const RunningPart&) = delete;
};

// Everything after the cancellation is armed; failures here are DownloadFailed, and the
// caller cleans up the temporary file.
QCoro::Task<QString> fetch(const ReleaseFile& file, const DownloadProgress& onProgress,
                           const std::shared_ptr<CancelSignal>& cancel, QNetworkAccessManager& client,
                           std::chrono::milliseconds headDeadline, std::chrono::milliseconds stallDeadline,
                           const QString& target, const QString& part, QFile& out) {
    QPointer<QNetworkReply> reply = client.get(vendorRequest(file.url));
    ReplyGuard guard{reply};
    reply->setReadBufferSize(kReplyBuffer);

    bool headTimedOut = false;
    QTimer headTimer;
    headTimer.setSingleShot(true);
    headTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&headTimer, &QTimer::timeout, reply, [&headTimedOut, reply] {
        headTimedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &headTimer, &QTimer::stop);
    headTimer.start(headDeadline);

    // The response head.
    while (reply && !reply->isFinished() &&
           !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_await NextReplyEvent(reply);
    headTimer.stop();
    if (!reply || headTimedOut)
        throw DownloadFailed(noConnection());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw DownloadFailed(noConnection());
    if (status.toInt() != 200)
        throw DownloadFailed(QStringLiteral("HTTP ") + QString::number(status.toInt()));

    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DownloadFailed(noConnection());
    // A body that delivers nothing for this long has stalled (the connection may well stay
    // open for ever): it fails like a lost connection. Re-armed by every arrival.
    bool stalled = false;
    QTimer stallTimer;
    stallTimer.setSingleShot(true);
    stallTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stallTimer, &QTimer::timeout, reply, [&stalled, reply] {
        stalled = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &stallTimer, [&stallTimer, stallDeadline] {
        stallTimer.start(stallDeadline);
    });
    stallTimer.start(stallDeadline);
    Sha256 hash;
    qint64 received = 0;
    // A body can stall with the connection still open, and has no deadline: a cancel then
    // ends the reply instead of waiting for a chunk that may never come.
    if (cancel) {
        cancel->onCancel([weak = QPointer<QNetworkReply>(reply)] {
            if (weak && !weak->isFinished())
                weak->abort();
        });
    }

    // The body, chunk by chunk as the client delivers it.
    for (;;) {
        while (reply && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kChunk);
            if (chunk.isEmpty())
                break;
            if (cancel && cancel->isCancelled())
                throw DownloadFailed(QStringLiteral("отменено"));
            received += chunk.size();
            if (received > file.size)
                throw DownloadFailed(QStringLiteral("файл больше заявленного"));
            hash.addData(chunk);
            if (out.write(chunk) != chunk.size())
                throw DownloadFailed(noConnection());
            if (onProgress)
                onProgress(received, file.size);
        }
        if (!reply)
            throw DownloadFailed(noConnection());
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
        co_await NextReplyEvent(reply);
    }
    stallTimer.stop();
    if (stalled)
        throw DownloadFailed(noConnection());
    if (reply->error() != QNetworkReply::NoError) {
        // A cancel that came after the last byte has no effect.
        if (!cancel || !cancel->isCancelled())
            throw DownloadFailed(noConnection());
        if (received < file.size)
            throw DownloadFailed(QStringLiteral("отменено"));
    }

    const bool flushed = out.flush();
    out.close();
    if (!flushed)
        throw DownloadFailed(noConnection());
    if (received != file.size)
        throw DownloadFailed(QStringLiteral("размер не совпал"));
    if (QString::fromLatin1(hash.result().toHex()) != file.sha256)
        throw DownloadFailed(QStringLiteral("SHA256 не совпал"), true);
    // On the disk before it gets its final name: a crash or power loss after the rename
    // must not leave a proven name on missing bytes. Off the UI thread: flushing a large
    // file takes long enough to freeze the window.
    if (const DiskSync sync = downloadDiskSync()) {
        const bool synced = co_await QtConcurrent::run(sync, part);
        if (!synced)
            throw DownloadFailed(noConnection());
    }

    if (QFile::exists(target) && !QFile::remove(target))
        throw DownloadFailed(noConnection());
    if (!QFile::rename(part, target))
        throw DownloadFailed(noConnection());
    co_return target;
}

} // namespace

DiskSync& downloadDiskSync() {
    static DiskSync sync = &syncFileToDisk;
    return sync;
}

QCoro::Task<QString> downloadVerified(ReleaseFile file, DownloadProgress onProgress,
                                      std::shared_ptr<CancelSignal> cancel, QNetworkAccessManager* client,
                                      std::chrono::milliseconds headDeadline, std::chrono::milliseconds stallDeadline) {
    if (!ReleaseFile::allowedUrl(file.url))
        throw DownloadFailed(QStringLiteral("адрес не из ") + Endpoints::current().vendorDomain);

    const QString target = AppPaths::join(AppPaths::downloadsDir(), file.name);
    const QString part = target + QStringLiteral(".part");

    QFileInfo present(target);
    if (present.isFile() && present.size() == file.size) {
        const PresentFile r = co_await QtConcurrent::run(hashPresentFile, target);
        if (!r.readable)
            throw FileError(QStringLiteral("Не удалось прочитать файл: ") + target);
        if (r.sha256 == file.sha256) {
            if (onProgress)
                onProgress(file.size, file.size);
            co_return target;
        }
    }

    std::unique_ptr<QNetworkAccessManager> own;
    if (!client) {
        own = std::make_unique<QNetworkAccessManager>();
        client = own.get();
    }
    const RunningPart running(part);
    removeStaleParts(AppPaths::downloadsDir());
    QFile out(part);
    std::optional<DownloadFailed> failure;
    try {
        co_return co_await fetch(file, onProgress, cancel, *client, headDeadline, stallDeadline, target, part, out);
    } catch (const DownloadFailed& e) {
        failure = e;
    } catch (...) {
        failure = DownloadFailed(noConnection());
    }
    out.close();
    QFile::remove(part);
    throw *failure;
}

} // namespace orvik
