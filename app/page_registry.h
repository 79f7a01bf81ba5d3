#pragma once

#include "core/state/hub_nav.h"
#include "features/common/hub_page.h"

namespace orvik {

// The factory of each tab's page, as its screen's room hands it over.
PageFactory pageFactory(HubTab tab);

} // namespace orvik
