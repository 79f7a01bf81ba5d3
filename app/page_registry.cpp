/*
 * Maps a tab to the function that creates its page; no page is built here.
 */
#include "app/page_registry.h"

#include "features/news/news_page.h"
#include "features/programs/programs_page.h"
#include "features/server/server_page.h"
#include "features/settings/settings_page.h"
#include "features/status/status_page.h"

namespace orvik {

PageFactory pageFactory(HubTab tab) {
    switch (tab) {
    case HubTab::programs: return &createProgramsPage;
    case HubTab::status: return &createStatusPage;
    case HubTab::news: return &createNewsPage;
    case HubTab::settings: return &createSettingsPage;
    case HubTab::server: return &createServerPage;
    }
    // Reached only for a value that matches no case, so the result can be null.
    return nullptr;
}

} // namespace orvik
