/*
 * Asks a widget for its HubPage side by a run-time cast; null or any other widget counts as not
 * busy.
 */
#include "features/common/hub_page.h"

#include <QWidget>

namespace orvik {

bool pageBusy(const QWidget* page) {
    const auto* hub = dynamic_cast<const HubPage*>(page);
    return hub && hub->pageBusy();
}

} // namespace orvik
