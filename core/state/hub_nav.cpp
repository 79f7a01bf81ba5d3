/*
 * Keeps the hub's current tab, announces a change of it, and converts tabs to text keys and back.
 */
#include "core/state/hub_nav.h"

namespace orvik {

QString hubTabKey(HubTab tab) {
    switch (tab) {
    case HubTab::programs: return QStringLiteral("programs");
    case HubTab::status: return QStringLiteral("status");
    case HubTab::news: return QStringLiteral("news");
    case HubTab::settings: return QStringLiteral("settings");
    case HubTab::server: return QStringLiteral("server");
    }
    return {};
}

std::optional<HubTab> hubTabFromKey(const QString& key) {
    // Compares against hubTabKey(), so both directions share one set of names. A new tab must join
    // this list too, or its key gives nullopt.
    for (HubTab t : {HubTab::programs, HubTab::status, HubTab::news, HubTab::settings, HubTab::server})
        if (hubTabKey(t) == key)
            return t;
    return std::nullopt;
}

HubNav& HubNav::instance() {
    static HubNav* nav = new HubNav();
    return *nav;
}

void HubNav::open(HubTab tab) {
    // Opening the current tab again emits nothing.
    if (tab == _tab)
        return;
    _tab = tab;
    emit changed();
}

} // namespace orvik
