#pragma once

#include "http_server.h"

#include <QByteArray>
#include <QString>

namespace vendorsim {

// Deterministic installer content: the same name and size give the same bytes, on any run.
class Payload : public BodySource {
public:
    Payload(const QString& name, qint64 size, qint64 flipAt = -1, qint64 extra = 0);
    qint64 size() const override { return _size + _extra; }
    QByteArray chunk(qint64 offset, qint64 max) override;

    // Lower-case hex SHA-256 of the whole content, computed in one streamed pass.
    static QByteArray sha256Hex(const QString& name, qint64 size);

private:
    quint64 _seed;
    qint64 _size;
    qint64 _flipAt;
    qint64 _extra;
};

} // namespace vendorsim
