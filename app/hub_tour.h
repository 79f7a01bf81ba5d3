#pragma once

// Dev builds only: the screen tour (ORVIK_HUB_TOUR=DIR). Release builds compile none of it.

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace orvik {

class HubApp;
class MainWindow;

struct TourOptions {
    QString dir;
    std::chrono::milliseconds settleLimit{15000};
    std::chrono::milliseconds dataLimit{30000};
    // Signs the owner in first (ORVIK_HUB_TOUR_OWNER=1), so the Server tab is photographed
    // too; for a provider that answers at once, as the simulator's "auto" scenario does.
    bool signInOwner = false;
};

// The tour asked for by the environment, if any.
std::optional<TourOptions> tourFromEnvironment();

// Points the data directory at a fresh temporary folder that lives until the process
// ends: the tour switches languages, and that must never touch the user's own settings.
// Call before the data directory is set up.
void useTemporaryDataDir();

// For ru and en, each width and each tab the shell shows: opens the tab, waits until the
// page settled (not busy, no animation running) and writes DIR/TAB-LANG-WIDTH.png from the
// window's own rendering. Returns the exit code: 0, or 1 after one line on stderr.
QCoro::Task<int> runTour(MainWindow* window, HubApp* app, TourOptions options);

} // namespace orvik
