#pragma once

#include "app/hub_shell.h"
#include "core/ui/obsidian_background.h"

#include <QPointer>

namespace orvik {


// The root view: the obsidian background with the shell on it. A change of language
// builds the shell again, so every text of every screen relabels at once; other settings
// changes leave it alone (pages that show a setting follow it themselves).
class HubApp : public ObsidianBackground {
    Q_OBJECT
public:
    explicit HubApp(QWidget* parent = nullptr);

    HubShell* shell() const { return _shell; }

signals:
    // A new shell replaced the previous one (after a language switch).
    void rebuilt(HubShell* shell);

private:
    void _onSettings();
    void _build();

    QPointer<HubShell> _shell;
    QString _locale;
};

} // namespace orvik
