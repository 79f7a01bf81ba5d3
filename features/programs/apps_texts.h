#pragma once

#include "core/catalog/catalog.h"
#include "core/catalog/semver.h"
#include "features/programs/row_state.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace orvik {

// The texts of the Apps screen, as pure functions of the row state and the language in force.

// Megabytes (bytes / 1,048,576) with exactly one decimal, a comma in Russian; no unit.
QString megabytesText(qint64 bytes);
// The megabytes followed by " MB" / " МБ".
QString formatSize(qint64 bytes);

// The Windows release version, else the Android one.
std::optional<SemVer> latestVersionOf(const CatalogProduct& product);
// The changelog lines of the language in force.
QStringList changelogOf(const CatalogProduct& product);

// The line above a progress bar: removing, a named step, or the download with its figures.
QString progressStepText(const RowState& state);
// received / total while downloading with a known total; none: indeterminate.
std::optional<double> progressFraction(const RowState& state);

// The status part of a row outside a job (the progress view stands in during one).
// `windows`: the installer in force installs Windows releases.
QString rowStatusText(const CatalogProduct& product, const RowState& state, bool phone, bool windows);
// The description in the language in force; with the Windows installer, a release that
// needs administrator rights says so (unless the row is unavailable).
QString descriptionLine(const CatalogProduct& product, const RowState& state, bool windows);

} // namespace orvik
