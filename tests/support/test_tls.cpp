/*
 * Makes the TLS identity of the test servers by running the openssl command in a temporary folder:
 * first a CA, then a server key and request, then the certificate signed by that CA. The results
 * are loaded into memory and shared by the whole process, so the folder can go as soon as make
 * returns.
 */
#include "tests/support/test_tls.h"

#include "core/system/endpoints.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace orvik::test {
namespace {

// Throws with openssl's own error text on a nonzero exit; a missing program or a run over 30 s
// also ends here, since waitForFinished then returns false.
void openssl(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TestTls make() {
    QTemporaryDir tmp;
    const QString d = tmp.path();
    openssl(d, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", "ca.key", "-out", "ca.pem", "-days", "3650", "-subj", "/CN=Orvik Test CA",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
    // The names go in through a file because x509 -req does not take extensions over from the
    // request by default. Clients match the host against these alternative names.
    QFile ext(d + "/ext.cnf");
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\n"
              "extendedKeyUsage=serverAuth\n");
    // Flushes the file before openssl reads it.
    ext.close();
    openssl(d, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                "server.key", "-out", "server.csr", "-subj", "/CN=localhost"});
    openssl(d, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", "server.pem", "-days", "3650", "-extfile", "ext.cnf"});
    TestTls t;
    t.ca = QSslCertificate(readAll(d + "/ca.pem"), QSsl::Pem);
    t.serverCertificate = QSslCertificate(readAll(d + "/server.pem"), QSsl::Pem);
    t.serverKey = QSslKey(readAll(d + "/server.key"), QSsl::Ec, QSsl::Pem);
    if (t.ca.isNull() || t.serverCertificate.isNull() || t.serverKey.isNull())
        throw std::runtime_error("test TLS material is unusable");
    return t;
}

} // namespace

const TestTls& TestTls::instance() {
    // Built on first use and once only; if make throws, the next call tries again.
    static const TestTls tls = make();
    return tls;
}

void TestTls::trustInHub() {
    Endpoints e = Endpoints::current();
    // Makes repeated calls harmless: the CA is added just once to the endpoints in force.
    if (!e.caCertificates.contains(instance().ca)) {
        e.caCertificates.append(instance().ca);
        Endpoints::setCurrent(e);
    }
}

} // namespace orvik::test
