// Serves one large file over HTTPS on 127.0.0.1 for the download benchmark.
//   bench_file_server SIZE_MIB CA_PEM_OUT
// Prints "ready PORT SIZE SHA256" once it listens; ends on SIGTERM/SIGINT.

#include "tests/support/test_https_server.h"
#include "tests/support/test_tls.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <csignal>
#include <cstdio>

namespace {

constexpr qint64 kBlock = 1 << 20;

// Deterministic, not trivially compressible content: one 1 MiB block, rotated per MiB.
const QByteArray& block() {
    static const QByteArray b = [] {
        QByteArray out(kBlock, '\0');
        // A xorshift generator: the fixed seed repeats the same bytes on every run, and it must
        // not be zero, since a zero state stays zero.
        quint32 x = 2463534242u;
        for (qint64 i = 0; i < kBlock; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            out[i] = char(x & 0xff);
        }
        return out;
    }();
    return b;
}

// May return less than maxLen, as a chunk ends at its block's end: at offset 1048570 a request for
// 100 bytes yields 6. Callers must advance by the size returned.
QByteArray chunkAt(qint64 offset, qint64 maxLen) {
    const qint64 inBlock = offset % kBlock;
    const qint64 n = std::min(maxLen, kBlock - inBlock);
    QByteArray c = block().mid(inBlock, n);
    // A block's first byte can only come first in a chunk, so the content is the same however the
    // reads are split. The write detaches c and leaves the shared block unchanged.
    if (inBlock == 0)
        c[0] = char(c[0] ^ char(offset / kBlock)); // each MiB differs
    return c;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: bench_file_server SIZE_MIB CA_PEM_OUT\n", stderr);
        return 2;
    }
    const qint64 size = QByteArray(argv[1]).toLongLong() * kBlock;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes the same chunks the server will hand out, without holding the whole file in memory.
    for (qint64 at = 0; at < size;) {
        const QByteArray c = chunkAt(at, size - at);
        hash.addData(c);
        at += c.size();
    }
    QFile ca(QString::fromLocal8Bit(argv[2]));
    if (!ca.open(QIODevice::WriteOnly) || ca.write(orvik::test::TestTls::instance().ca.toPem()) <= 0)
        return 1;
    // Flushes the certificate before the ready line, because the reader may load it as soon as
    // that line arrives.
    ca.close();

    orvik::test::TestHttpsServer server;
    server.route("/file.bin", [size](const orvik::test::TestRequest&) {
        orvik::test::TestResponse r;
        r.streamSize = size;
        r.streamChunk = chunkAt;
        return r;
    });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::printf("ready %d %lld %s\n", server.port(), static_cast<long long>(size), hash.result().toHex().constData());
    // Output to a pipe is buffered, so without this the waiting parent process would not see the
    // line.
    std::fflush(stdout);
    return app.exec();
}
