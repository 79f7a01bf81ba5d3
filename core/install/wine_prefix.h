#pragma once

#include "core/install/wine_setup.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace orvik {

// The hub's own Wine prefix: made on first use (wineboot, several seconds), then reused.
// Shared by the registry helper, the launcher and the installer.
class WinePrefix {
public:
    explicit WinePrefix(WineSetup setup) : _setup(std::move(setup)) {}

    const WineSetup& setup() const noexcept { return _setup; }
    // Prepared by the hub before (its mark is there).
    bool isPrepared() const;
    // Makes the prefix when it is not prepared; a second caller waits for the first.
    // Fails with InstallFailed (wineboot's code) or ProcessStartError.
    QCoro::Task<> prepare();

private:
    WineSetup _setup;
    bool _preparing = false;
};

} // namespace orvik
