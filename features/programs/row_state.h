#pragma once

#include "core/install/platform_installer.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace orvik {

// What one product row shows.
enum class RowPhase {
    unavailable,  // no build for this platform
    notInstalled,
    latest,       // installed and not older than the catalog
    update,       // installed and older
    downloading,
    installing,   // also while removing
    error,
};

// An immutable snapshot of one row.
struct RowState {
    RowPhase phase = RowPhase::notInstalled;
    std::optional<InstalledInfo> installed;
    qint64 received = 0;
    qint64 total = 0;
    std::optional<InstallStep> step;
    std::optional<QString> error;
    bool removing = false;
};

} // namespace orvik
