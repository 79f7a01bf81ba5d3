/*
 * Reads, orders, prints and hashes version numbers. Ordering, equality and hash all rest on the
 * same three numbers, so equal versions hash alike. The source text is not kept: "01.2.3" is read
 * as 1.2.3 and printed that way.
 */
#include "core/catalog/semver.h"

#include "core/system/errors.h"

#include <QRegularExpression>

namespace orvik {

std::optional<SemVer> SemVer::tryParse(const QString& text) {
    if (text.isNull())
        return std::nullopt;
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression re(QStringLiteral("^([0-9]+)\\.([0-9]+)\\.([0-9]+)"));
    // The pattern is anchored at the start only: "2.0.10-beta" gives 2.0.10, while "v2.0.10" gives
    // nothing.
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    SemVer v;
    bool ok1 = false, ok2 = false, ok3 = false;
    v.major = m.captured(1).toLongLong(&ok1);
    v.minor = m.captured(2).toLongLong(&ok2);
    v.patch = m.captured(3).toLongLong(&ok3);
    // A number beyond 64 bits is not a version we can order.
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    return v;
}

SemVer SemVer::parse(const QString& text) {
    if (auto v = tryParse(text))
        return *v;
    throw FormatError(QStringLiteral("Не версия: ") + text);
}

int SemVer::compareTo(const SemVer& other) const {
    // Members compare in declaration order: 2.0.10 against 2.0.9 ties twice, then 10 > 9 gives 1.
    const auto order = *this <=> other;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

QString SemVer::toString() const {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

size_t qHash(const SemVer& v, size_t seed) noexcept {
    return qHashMulti(seed, v.major, v.minor, v.patch);
}

} // namespace orvik
