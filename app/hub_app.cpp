#include "app/hub_app.h"

#include "app/hub_shell.h"
#include "core/l10n/app_settings.h"
#include "core/state/hub_nav.h"

#include <QApplication>

namespace orvik {

HubApp::HubApp(QWidget* parent) : ObsidianBackground(nullptr, parent) {
    setObjectName(QStringLiteral("hubApp"));
    // The toolkit's own texts (context menus of text fields) stay English whatever the
    // hub's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    _build();
    connect(&AppSettings::instance(), &AppSettings::changed, this, &HubApp::_onSettings);
}

void HubApp::_onSettings() {
    if (AppSettings::instance().locale() != _locale)
        _build();
}

void HubApp::_build() {
    _locale = AppSettings::instance().locale();
    // Where the focus was in the old shell, it goes to the shown tab's entry in the new one.
    const bool hadFocus = _shell && _shell->isAncestorOf(QApplication::focusWidget());
    if (_shell)
        _shell->hide();
    // The previous shell goes later: the switch usually comes from inside one of its pages.
    auto* shell = new HubShell(this);
    setChild(shell);
    _shell = shell;
    if (hadFocus) {
        NavBar* nav = shell->isPhone() ? shell->bottomNav() : shell->sideNav();
        if (NavEntry* e = nav->entry(shell->shownTab()))
            e->setFocus(Qt::ActiveWindowFocusReason);
    }
    emit rebuilt(shell);
}

} // namespace orvik
