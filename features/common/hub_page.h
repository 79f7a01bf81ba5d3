#pragma once

class QWidget;

namespace orvik {

// What the shell and the screen tour may ask of a tab page beyond being a widget. A page
// widget implements it next to QWidget (QWidget first); pages that never wait need not.
class HubPage {
public:
    virtual ~HubPage() = default;
    // True while the page waits for something it is about to show: a refresh, a check,
    // a load. The tour photographs a page only once this is false and its animations ended.
    virtual bool pageBusy() const { return false; }
};

// The factory a screen's room hands the shell: builds a fresh page for its tab. The
// shell owns the page and destroys it when another tab is chosen.
using PageFactory = QWidget* (*)(QWidget* parent);

// True when the widget is a HubPage that is busy.
bool pageBusy(const QWidget* page);

} // namespace orvik
