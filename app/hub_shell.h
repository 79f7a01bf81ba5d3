#pragma once

#include "app/nav_bar.h"
#include "core/state/hub_nav.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace orvik {

class TitleBar;

// The frame around the pages: the title bar and the side navigation from 720 px up, the
// floating bottom navigation below, and the page of the shown tab. It knows no page's
// insides: each page comes from its tab's factory, is built on every tab switch and
// destroyed on the next. Plain notifications (owner session, status watch) only sync the
// navigation; they never replace the page.
class HubShell : public QWidget {
    Q_OBJECT
public:
    explicit HubShell(QWidget* parent = nullptr);

    // The tab table in display order; Server only while the owner session is active.
    static std::vector<HubTabRow> tabs(bool active);
    static QString tabLabel(HubTab tab);

    // The tab whose page is shown; differs from HubNav's for one frame when the Server tab
    // has just gone away.
    HubTab shownTab() const { return _shown; }
    std::vector<HubTab> shownTabs() const;
    QWidget* page() const { return _page; }
    bool isPhone() const { return _phone; }

    TitleBar* titleBar() const { return _titleBar; }
    NavBar* sideNav() const { return _side; }
    NavBar* bottomNav() const { return _bottom; }

    // The tab at a display position (Ctrl+1…); nothing past the end.
    void openAt(int index);
    // The next (+1) or previous (-1) tab, wrapping around.
    void cycle(int step);

signals:
    // A new page was built for the shown tab.
    void pageChanged(QWidget* page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _sync();
    void _syncIncident();
    void _place();

    TitleBar* _titleBar;
    NavBar* _side;
    NavBar* _bottom;
    QWidget* _pageHost;
    QPointer<QWidget> _page;
    HubTab _shown = HubTab::programs;
    bool _hasPage = false;
    bool _phone = false;
    bool _syncing = false;
    bool _catchUpQueued = false;
    QPointer<QWidget> _watchedWindow;
};

} // namespace orvik
