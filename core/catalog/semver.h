#pragma once

#include <QHashFunctions>
#include <QString>

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>

namespace orvik {

// The hub's one version type: major.minor.patch, compared numerically. Pre-release and
// build suffixes are read past and not kept.
struct SemVer {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    // Nothing for a null text or one that does not start (after trimming) with three
    // dot-separated numbers; whatever follows the third number is ignored.
    static std::optional<SemVer> tryParse(const QString& text);
    // tryParse, or FormatError "Не версия: <text>".
    static SemVer parse(const QString& text);

    // Negative when this is older, zero when equal, positive when newer.
    int compareTo(const SemVer& other) const;
    std::strong_ordering operator<=>(const SemVer&) const = default;
    bool operator==(const SemVer&) const = default;

    // "2.0.10"
    QString toString() const;
};

size_t qHash(const SemVer& v, size_t seed = 0) noexcept;

} // namespace orvik

template <>
struct std::hash<orvik::SemVer> {
    size_t operator()(const orvik::SemVer& v) const noexcept { return orvik::qHash(v); }
};
