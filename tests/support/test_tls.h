#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace orvik::test {

// A throw-away CA and a server certificate for "localhost" and 127.0.0.1, made once per
// test process with the openssl command.
struct TestTls {
    QSslCertificate ca;
    QSslCertificate serverCertificate;
    QSslKey serverKey;

    static const TestTls& instance();
    // Adds the test CA to the endpoints in force, so hub clients trust test servers.
    static void trustInHub();
};

} // namespace orvik::test
