#pragma once

#include "core/system/errors.h"

#include <QString>

namespace orvik {

// A failure of the browser part of the sign-in. "cancelled" means the user gave up or
// never finished; the caller reports every other kind with its own generic text.
class OwnerLoginException : public HubError {
public:
    OwnerLoginException(const QString& kind, const QString& detail)
        : HubError(QStringLiteral("OwnerLoginException(") + kind + QStringLiteral("): ") + detail),
          _kind(kind), _detail(detail) {}

    const QString& kind() const noexcept { return _kind; }
    const QString& detail() const noexcept { return _detail; }
    QString toString() const { return message(); }

private:
    QString _kind;
    QString _detail;
};

} // namespace orvik
