/*
 * Runs downloadVerified against a local HTTPS server and checks what it returns, reports and
 * leaves on disk. The fixture supplies a temporary data directory and a ReleaseFile whose size and
 * digest belong to a generated body. A test normally scripts the response with serve and then
 * calls run, which turns a DownloadFailed into a value. The target, its ".part" neighbour and the
 * server's request list then show how far the download went. The endpoints and the disk sync hook
 * are shared state, so they are put back after use.
 */
#include "core/install/download_verified.h"
#include "core/system/app_paths.h"
#include "core/system/endpoints.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Deterministic content of any length, produced piecewise.
QByteArray contentAt(qint64 offset, qint64 length) {
    QByteArray b(length, '\0');
    for (qint64 i = 0; i < length; ++i) {
        const qint64 o = offset + i;
        // The multiplication alone would repeat every 256 bytes; the shifted term changes the
        // pattern every 512. Offset 0 gives 0 and offset 512 gives 1, so a piece written at the
        // wrong place changes the digest.
        b[i] = char((o * 131 + (o >> 9)) & 0xff);
    }
    return b;
}

QString sha256Of(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

QByteArray contents(const QString& path) {
    QFile f(path);
    // The marker keeps a file that can't be opened from passing as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Does not create folders, so callers make the downloads folder first. Closing the file on return
// flushes it before the next step looks at it.
bool writeTo(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The extra 17 bytes leave a short last piece for a chunk size that is a larger power of two.
constexpr qint64 kSize = 3 * 1024 * 1024 + 17;

class DownloadVerified : public ::testing::Test {
public:
    void SetUp() override {
        test::TestTls::trustInHub();
        Endpoints e = Endpoints::current();
        // Addresses outside the vendor domain are refused before a request is made, so the local
        // server can be used only while its host is that domain.
        e.vendorDomain = QStringLiteral("localhost");
        Endpoints::setCurrent(e);
        file.name = QStringLiteral("setup.exe");
        file.url = server.url("files/setup.exe");
        file.size = kSize;
        file.sha256 = sha256Of(body);
    }
    void TearDown() override { Endpoints::setCurrent(saved); }

    QString target() const { return AppPaths::join(dir.dataDir() + "/downloads", file.name); }
    QString part() const { return target() + ".part"; }

    // Serves `size` bytes of the content, streamed, with the response adjusted by `tweak`.
    void serve(qint64 size, std::function<void(test::TestResponse&)> tweak = {}) {
        // Both values are captured by copy, because the handler runs after serve has returned.
        server.route("/files/setup.exe", [size, tweak](const test::TestRequest&) {
            test::TestResponse r;
            r.streamSize = size;
            r.streamChunk = contentAt;
            // Runs last, so a test can override the size and the chunk source set above.
            if (tweak)
                tweak(r);
            return r;
        });
    }

    // Runs the download; the failure, or nothing on success.
    std::optional<DownloadFailed> run(DownloadProgress progress = {}, std::shared_ptr<CancelSignal> cancel = {},
                                      std::chrono::milliseconds headDeadline = 30s,
                                      std::chrono::milliseconds stallDeadline = 60s) {
        // An empty optional means success, so EXPECT_FALSE(run()) reads as "the download worked".
        // Only DownloadFailed is caught; another exception fails the test. After a failure, result
        // keeps its earlier value.
        try {
            result = test::await(downloadVerified(file, progress, cancel, nullptr, headDeadline, stallDeadline));
            return std::nullopt;
        } catch (const DownloadFailed& e) {
            return e;
        }
    }

    // Read when the fixture is constructed, before SetUp changes the domain, so TearDown restores
    // the real previous state.
    Endpoints saved = Endpoints::current();
    test::TempDataDir dir;
    test::TestHttpsServer server;
    const QByteArray body = contentAt(0, kSize);
    ReleaseFile file;
    QString result;
};

TEST_F(DownloadVerified, StoresAProvenFileUnderItsNameAndReportsProgress) {
    serve(kSize);
    std::vector<std::pair<qint64, qint64>> progress;
    QNetworkAccessManager client;
    result = test::await(downloadVerified(
        file, [&](qint64 got, qint64 total) { progress.emplace_back(got, total); }, {}, &client));
    EXPECT_EQ(result, target());
    EXPECT_EQ(contents(target()), body);
    EXPECT_FALSE(QFile::exists(part()));
    // More than one report is needed, or the loop below would compare nothing.
    ASSERT_GT(progress.size(), 1u);
    EXPECT_EQ(progress.back(), std::make_pair(kSize, kSize));
    for (size_t i = 1; i < progress.size(); ++i) {
        // Strictly growing: no amount is reported twice, not even the final one.
        EXPECT_GT(progress[i].first, progress[i - 1].first);
        EXPECT_EQ(progress[i].second, kSize);
    }
    const auto& req = server.requests().front();
    EXPECT_EQ(req.method, "GET");
    EXPECT_TRUE(req.body.isEmpty());

    // The client we gave is ours to keep using.
    serve(kSize);
    // A valid file in place would be returned without a request, and the second call would not use
    // the client at all.
    QFile::remove(target());
    EXPECT_EQ(test::await(downloadVerified(file, {}, {}, &client)), target());
}

TEST_F(DownloadVerified, AnAddressOutsideTheVendorDomainTouchesNothing) {
    ASSERT_TRUE(writeTo(dir.dataDir() + "/stray", "x"));
    // Each address fails for its own reason: plain http, another host, a host that merely ends in
    // "localhost" with no dot before it, and a user name in front of the right host.
    for (const char* url : {"http://localhost/setup.exe", "https://example.test/setup.exe",
                            "https://evillocalhost/setup.exe", "https://user@localhost/setup.exe"}) {
        file.url = QUrl(QString::fromLatin1(url));
        const auto failure = run();
        ASSERT_TRUE(failure) << url;
        // message() holds the bare reason, while what() puts the general prefix in front of it.
        EXPECT_EQ(failure->message(), QStringLiteral("адрес не из localhost")) << url;
        EXPECT_EQ(QString::fromUtf8(failure->what()), QStringLiteral("Загрузка не удалась: адрес не из localhost"));
        EXPECT_FALSE(failure->hashMismatch());
    }
    // The address is checked before the folder is made, not just before the request.
    EXPECT_FALSE(QDir(dir.dataDir() + "/downloads").exists());
    EXPECT_TRUE(server.requests().isEmpty());
}

struct FailureRow {
    const char* label;
    // Called after the files, the address and the digest have been reset, so it may change the
    // response, the ReleaseFile or the disk.
    std::function<void(DownloadVerified&)> arrange;
    const char* message;
    bool hashMismatch;
    // The default deadlines lie far above the ten seconds a row may take, so a row that waits for
    // one has to shorten it.
    std::chrono::milliseconds headDeadline = 30s;
    std::chrono::milliseconds stallDeadline = 60s;
};

TEST_F(DownloadVerified, EachFailureRemovesThePartFileAndKeepsTheOldTarget) {
    const std::vector<FailureRow> rows = {
        {"404", [](auto& t) { t.serve(kSize, [](auto& r) { r.status = 404; r.streamSize = 3; }); }, "HTTP 404", false},
        {"500", [](auto& t) { t.serve(kSize, [](auto& r) { r.status = 500; r.streamSize = 0; }); }, "HTTP 500", false},
        {"a redirect", [](auto& t) { t.serve(kSize, [](auto& r) {
             // The redirect is not followed: its own status becomes the message. Following it to
             // port 1 would end in "нет связи" instead.
             r.status = 302; r.streamSize = 0;
             r.headers.append(qMakePair(QByteArray("Location"), QByteArray("https://localhost:1/other"))); }); }, "HTTP 302", false},
        // One byte too many, then the server goes quiet: only failing at once ends this.
        {"one byte more", [](auto& t) { t.serve(kSize + 1, [](auto& r) { r.hangBody = true; }); },
         "файл больше заявленного", false},
        {"a short body", [](auto& t) { t.serve(kSize - 1); }, "размер не совпал", false},
        {"an empty body", [](auto& t) { t.serve(0); }, "размер не совпал", false},
        {"cut off half-way", [](auto& t) { t.serve(kSize / 2, [](auto& r) {
             // The head promises the full size, so closing half-way is a broken connection, not
             // the size mismatch of the short body above.
             r.contentLength = kSize; r.closeAfterBody = true; }); }, "нет связи", false},
        {"another digest", [](auto& t) { t.file.sha256 = QString(64, QLatin1Char('0')); t.serve(kSize); },
         "SHA256 не совпал", true},
        {"no head within the deadline", [](auto& t) { t.serve(kSize, [](auto& r) { r.hang = true; }); },
         "нет связи", false, 300ms},
        // The connection stays open and nothing more comes: no cancel needed to end it.
        {"a body that stalls half-way", [](auto& t) { t.serve(kSize / 2, [](auto& r) {
             // The head arrives at once, so only the 400 ms stall deadline can end this row; the
             // 30 seconds merely fill the field before it.
             r.contentLength = kSize; r.hangBody = true; }); }, "нет связи", false, 30s, 400ms},
        {"a head, then no byte of the body", [](auto& t) { t.serve(0, [](auto& r) {
             r.contentLength = kSize; r.hangBody = true; }); }, "нет связи", false, 30s, 400ms},
        {"nobody listening", [](auto& t) { t.file.url = QUrl("https://localhost:1/setup.exe"); }, "нет связи", false},
        {"the target is a directory", [](auto& t) {
             // The old file has to go first, since a folder can't be created under its name. The
             // body then passes its checks and the failure comes when the part should take the
             // target's name; it shares the text of a lost connection.
             QFile::remove(t.target());
             QDir().mkpath(t.target());
             t.serve(kSize); }, "нет связи", false},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.label);
        // Clears whatever the previous row left, including a target that became a directory, so
        // rows don't depend on their order.
        QDir(dir.dataDir() + "/downloads").removeRecursively();
        QDir().mkpath(dir.dataDir() + "/downloads");
        ASSERT_TRUE(writeTo(target(), "an older installer"));
        ASSERT_TRUE(writeTo(part(), "left from an earlier run"));
        // Rows may replace the address or the digest, and without this reset later rows would fail
        // for the wrong reason.
        file.url = server.url("files/setup.exe");
        file.sha256 = sha256Of(body);
        row.arrange(*this);

        QElapsedTimer t;
        t.start();
        const auto failure = run({}, {}, row.headDeadline, row.stallDeadline);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message().toStdString(), row.message);
        EXPECT_EQ(failure->hashMismatch(), row.hashMismatch);
        // Below both default deadlines, so a row that ended only through one of them would fail
        // here. This is what proves that the extra byte is refused at once.
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_FALSE(QFile::exists(part()));
        // The row with a directory as target has no old content to compare.
        if (QFileInfo(target()).isFile()) {
            EXPECT_EQ(contents(target()), "an older installer");
        }
        // Rows that hang leave a response open on the server; it must not reach into the next row.
        server.dropConnections();
    }
}

TEST_F(DownloadVerified, ABodyThatKeepsComingSlowlyIsNotAStall) {
    // 1 MiB every 150 ms with a 400 ms stall deadline: slower in total than the deadline.
    serve(kSize, [](auto& r) {
        r.streamChunk = [](qint64 offset, qint64 n) {
            // True for the chunk that starts at or just after a MiB boundary. With 65536-byte
            // chunks, offset 1048576 leaves 0 and pauses, while 1114112 leaves 65536 and does not.
            // The body crosses three boundaries, so it takes at least 450 ms, with single pauses
            // well under 400.
            if (offset > 0 && offset % (1024 * 1024) < n)
                QThread::msleep(150);
            return contentAt(offset, n);
        };
    });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(run({}, {}, 30s, 400ms));
    // Succeeding after more than 400 ms shows that the stall deadline starts again when data
    // arrives.
    EXPECT_GT(t.elapsed(), 400);
    EXPECT_EQ(contents(target()), body);
}

TEST_F(DownloadVerified, StalePartFilesGoWhenADownloadStartsButNotThoseOfRunningOnes) {
    const QString downloads = dir.dataDir() + "/downloads";
    QDir().mkpath(downloads);
    ASSERT_TRUE(writeTo(downloads + "/crashed-setup.exe.part", "left by a crash"));
    ASSERT_TRUE(writeTo(downloads + "/kept.exe", "not a part file"));
    // Another download runs meanwhile: its body stalls half-way.
    ReleaseFile other = file;
    other.name = QStringLiteral("other.exe");
    other.url = server.url("files/other.exe");
    server.route("/files/other.exe", [](const test::TestRequest&) {
        test::TestResponse r;
        r.streamSize = kSize / 2;
        r.streamChunk = contentAt;
        r.contentLength = kSize;
        r.hangBody = true;
        return r;
    });
    auto otherCancel = std::make_shared<CancelSignal>();
    bool otherStarted = false;
    // A QCoro task starts without being awaited, so this download stays open while the next one
    // runs. Its callback refers to otherStarted, which must outlive it.
    auto otherTask = downloadVerified(other, [&](qint64, qint64) { otherStarted = true; }, otherCancel);
    // Runs the event loop until the first progress report, so the other part file exists before
    // the cleanup is put to the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherStarted; }, 5000));
    ASSERT_TRUE(QFile::exists(downloads + "/other.exe.part"));

    serve(kSize);
    EXPECT_FALSE(run());
    EXPECT_FALSE(QFile::exists(downloads + "/crashed-setup.exe.part"));
    EXPECT_TRUE(QFile::exists(downloads + "/other.exe.part")) << "the part of a running download was removed";
    EXPECT_TRUE(QFile::exists(downloads + "/kept.exe"));
    EXPECT_EQ(contents(target()), body);

    // The stalled download can't finish by itself. Cancelling and awaiting it here ends the
    // coroutine before the locals it refers to are gone.
    otherCancel->cancel();
    EXPECT_THROW(test::await(std::move(otherTask)), DownloadFailed);
}

TEST_F(DownloadVerified, ThePartFileIsOnTheDiskBeforeItGetsItsName) {
    struct Seen {
        QString path;
        qint64 size;
        bool targetExisted;
    };
    std::vector<Seen> seen;
    // The hook is shared by all downloads, so the old one is kept for restoring. This local hides
    // the fixture's saved endpoints, which TearDown still uses.
    const DiskSync saved = downloadDiskSync();
    downloadDiskSync() = [&](const QString& path) {
        // Records the state at the moment of the sync and then does the real sync, so the first
        // download runs its normal course.
        seen.push_back({path, QFileInfo(path).size(), QFile::exists(target())});
        return syncFileToDisk(path);
    };
    serve(kSize);
    const auto ok = run();
    // A sync that fails is a failed download: the file is not given its name.
    ASSERT_TRUE(QFile::remove(target()));
    // The target was removed just before, because a valid file there would let the second run
    // succeed without a download or a sync.
    downloadDiskSync() = [](const QString&) { return false; };
    const auto failed = run();
    // Put back ahead of the checks below: a failed ASSERT returns at once and would leave the hook
    // installed for later tests.
    downloadDiskSync() = saved;

    // The variable holds the failure, so empty means that the download succeeded.
    EXPECT_FALSE(ok);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, part());
    // Full size under the part name with no target yet: the sync comes after the last write and
    // before the rename.
    EXPECT_EQ(seen[0].size, kSize);
    EXPECT_FALSE(seen[0].targetExisted);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message(), QStringLiteral("нет связи"));
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_FALSE(QFile::exists(part()));
}

TEST_F(DownloadVerified, AValidFileAlreadyThereSkipsTheNetwork) {
    QDir().mkpath(dir.dataDir() + "/downloads");
    ASSERT_TRUE(writeTo(target(), body));
    std::vector<std::pair<qint64, qint64>> progress;
    result = test::await(downloadVerified(file, [&](qint64 a, qint64 b) { progress.emplace_back(a, b); }));
    EXPECT_EQ(result, target());
    // One report with the full size, so a caller's progress still reaches its end when nothing is
    // fetched.
    EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{kSize, kSize}}));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DownloadVerified, AChangedFileAlreadyThereIsReplacedOnlyOnceTheNewOnePassed) {
    QDir().mkpath(dir.dataDir() + "/downloads");
    QByteArray changed = body;
    // One flipped bit leaves the size as it was, so only the digest can tell the files apart.
    changed[kSize / 2] = char(changed[kSize / 2] ^ 1);
    ASSERT_TRUE(writeTo(target(), changed));
    serve(kSize);
    bool oldStayedDuringDownload = true;
    result = test::await(downloadVerified(file, [&](qint64 got, qint64) {
        // The last report is left out, as only the time before the body is complete matters here.
        // Downloading straight into the target would show as a smaller size.
        if (got < kSize)
            oldStayedDuringDownload = oldStayedDuringDownload && QFileInfo(target()).size() == kSize;
    }));
    EXPECT_TRUE(oldStayedDuringDownload);
    EXPECT_EQ(contents(target()), body);
    EXPECT_EQ(server.requestCount("/files/setup.exe"), 1);
}

TEST_F(DownloadVerified, CancelTakesEffectAtTheNextChunk) {
    // During the body: exactly one chunk is reported, the next one ends the download.
    serve(kSize);
    auto cancel = std::make_shared<CancelSignal>();
    int calls = 0;
    // The first report cancels, and the chunk after it ends the download before being reported, so
    // the count stays at one.
    auto failure = run([&](qint64, qint64) { ++calls; cancel->cancel(); }, cancel);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("отменено"));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QFile::exists(part()));
    EXPECT_FALSE(QFile::exists(target()));

    // While waiting for the head: with the first chunk.
    server.dropConnections();
    serve(kSize, [](auto& r) { r.delayMs = 200; });
    cancel = std::make_shared<CancelSignal>();
    // Fires from the event loop at 50 ms, while the server holds the response back for 200.
    QTimer::singleShot(50, [cancel] { cancel->cancel(); });
    calls = 0;
    failure = run([&](qint64, qint64) { ++calls; }, cancel);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("отменено"));
    EXPECT_EQ(calls, 0);

    // A body that stalls half-way, connection open: the cancel ends it without a chunk.
    server.dropConnections();
    serve(kSize / 2, [](auto& r) { r.contentLength = kSize; r.hangBody = true; });
    cancel = std::make_shared<CancelSignal>();
    bool stalled = false;
    failure = run([&](qint64 got, qint64) {
        // Half of 3145745 is 1572872, the last byte the server sends. The 200 ms timer puts the
        // cancel into the silence after it, so no further chunk can be what notices it.
        if (got == kSize / 2 && !stalled) {
            stalled = true;
            QTimer::singleShot(200, [cancel] { cancel->cancel(); });
        }
    }, cancel);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(stalled);
    EXPECT_EQ(failure->message(), QStringLiteral("отменено"));
    EXPECT_FALSE(QFile::exists(part()));

    // After the last chunk: no effect.
    server.dropConnections();
    serve(kSize);
    cancel = std::make_shared<CancelSignal>();
    // Cancels from the final report, when the body is already complete, so the file is still
    // checked and stored.
    failure = run([&](qint64 got, qint64 total) { if (got == total) cancel->cancel(); }, cancel);
    EXPECT_FALSE(failure);
    EXPECT_EQ(contents(target()), body);
}

} // namespace
