#pragma once

#include <QByteArray>

namespace vendorsim {

// A throw-away CA and a server certificate for localhost / 127.0.0.1 / ::1, made in memory.
// The private keys never touch the disk; only the CA certificate is written, for the hub to trust.
struct TlsMaterial {
    QByteArray caPem;
    QByteArray serverCertPem;
    QByteArray serverKeyPem;

    static TlsMaterial generate();
};

} // namespace vendorsim
