#pragma once

#include "core/system/errors.h"

namespace orvik {

// A catalog that did not pass verification. Carries a short Russian reason; its text form
// is "Каталог отвергнут: <reason>" (not translated).
class CatalogRejected : public HubError {
public:
    explicit CatalogRejected(const QString& reason)
        : HubError(QStringLiteral("Каталог отвергнут: ") + reason), _reason(reason) {}
    const QString& reason() const noexcept { return _reason; }

private:
    QString _reason;
};

} // namespace orvik
