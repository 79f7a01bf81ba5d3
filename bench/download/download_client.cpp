// One downloadVerified run against the benchmark server, as the hub makes it.
//   bench_download URL SIZE SHA256 CA_PEM DATA_ROOT
// Prints "seconds=S cpu=C rss_before_kib=A rss_peak_kib=B" (C: user+system seconds of
// the download, all threads).
//   bench_download --hash-only SIZE
// Prints "seconds=S" for the hub's SHA-256 alone over SIZE bytes in memory (the ceiling
// of any verified download).

#include "core/install/download_verified.h"
#include "core/system/app_paths.h"
#include "core/system/endpoints.h"
#include "core/system/sha256.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>

#include <cstdio>

#include <sys/resource.h>

namespace {

long statusKib(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A coroutine function, not a capturing lambda: its arguments live in its own frame.
QCoro::Task<> run(orvik::ReleaseFile file, int* rc) {
    try {
        co_await orvik::downloadVerified(file);
    } catch (const orvik::DownloadFailed& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        *rc = 1;
    }
    QCoreApplication::quit();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hash-only") == 0) {
        const qint64 size = QByteArray(argv[2]).toLongLong();
        const QByteArray chunk(256 * 1024, 'x');
        QElapsedTimer t;
        t.start();
        orvik::Sha256 hash;
        for (qint64 done = 0; done < size; done += chunk.size())
            hash.addData(chunk);
        hash.result();
        std::printf("seconds=%.3f\n", double(t.nsecsElapsed()) / 1e9);
        return 0;
    }
    if (argc != 6) {
        std::fputs("usage: bench_download URL SIZE SHA256 CA_PEM DATA_ROOT\n", stderr);
        return 2;
    }
    qputenv("LOCALAPPDATA", argv[5]);
    QCoro::waitFor(orvik::AppPaths::init());
    orvik::Endpoints e = orvik::Endpoints::builtIn();
    e.vendorDomain = QStringLiteral("localhost");
    e.caCertificates = QSslCertificate::fromPath(QString::fromLocal8Bit(argv[4]));
    orvik::Endpoints::setCurrent(e);

    orvik::ReleaseFile file;
    file.name = QStringLiteral("bench.bin");
    file.url = QUrl(QString::fromLocal8Bit(argv[1]));
    file.size = QByteArray(argv[2]).toLongLong();
    file.sha256 = QString::fromLatin1(argv[3]);
    QFile::remove(orvik::AppPaths::join(orvik::AppPaths::downloadsDir(), file.name));

    const long before = statusKib("VmHWM:");
    const double cpuBefore = cpuSeconds();
    QElapsedTimer t;
    t.start();
    int rc = 0;
    auto task = run(file, &rc);
    app.exec();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    std::printf("seconds=%.3f cpu=%.3f rss_before_kib=%ld rss_peak_kib=%ld\n", seconds, cpuSeconds() - cpuBefore,
                before, statusKib("VmHWM:"));
    QFile::remove(orvik::AppPaths::join(orvik::AppPaths::downloadsDir(), file.name));
    return rc;
}
