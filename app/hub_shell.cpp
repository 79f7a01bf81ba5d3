/*
 * Keeps one page on screen for the current tab and arranges it with the title bar and two
 * navigation bars. The shortcuts only ask HubNav for a tab; its change signal, like the owner
 * session's, runs _sync, which settles the tab to show, updates both bars and swaps the page when
 * the tab differs. _place then lays everything out for the current width and picks the phone or
 * the wide form. Incidents take a separate path that touches just the bars. Both bars exist all
 * the time and get the same rows, so changing form rebuilds nothing.
 */
#include "app/hub_shell.h"

#include "app/page_registry.h"
#include "app/title_bar.h"
#include "app/window_grips.h"
#include "core/admin/owner_session.h"
#include "core/l10n/l10n.h"
#include "core/status/status_watch.h"
#include "core/theme/metrics.h"
#include "core/ui/ov_layout.h"
#include "core/ui/ov_toast.h"

#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace orvik {

QString HubShell::tabLabel(HubTab tab) {
    switch (tab) {
    case HubTab::programs: return orvik::tr("Программы", "Apps");
    case HubTab::status: return orvik::tr("Состояние", "Status");
    case HubTab::news: return orvik::tr("Новости", "News");
    case HubTab::server: return orvik::tr("Сервер", "Server");
    case HubTab::settings: return orvik::tr("Настройки", "Settings");
    }
    // The switch has no default label, so a compiler that checks switches can point out a tab
    // added without a text; a value outside the enum gets an empty label.
    return {};
}

std::vector<HubTabRow> HubShell::tabs(bool active) {
    std::vector<HubTabRow> rows;
    for (HubTab t : {HubTab::programs, HubTab::status, HubTab::news, HubTab::server, HubTab::settings}) {
        if (t == HubTab::server && !active)
            continue;
        // The row carries a function rather than a finished text, so the label is worked out when
        // it is called, not when the row is made.
        rows.push_back({t, [t] { return tabLabel(t); }});
    }
    return rows;
}

HubShell::HubShell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hubShell"));
    // Transparent: everything lies on the window's background.
    setAttribute(Qt::WA_TranslucentBackground);
    _pageHost = new QWidget(this);
    _pageHost->setObjectName(QStringLiteral("pageHost"));
    _pageHost->setProperty("orvikAccessibleRole", static_cast<int>(QAccessible::Pane));
    _titleBar = new TitleBar(this);
    _side = new NavBar(NavEntry::Style::side, this);
    _bottom = new NavBar(NavEntry::Style::bottom, this);
    _bottom->setBackdropSource(_pageHost);
    WindowGrip::createAll(this);

    // The digits stand for display positions, not for fixed tabs: with Server shown Ctrl+4 opens
    // it and Ctrl+5 opens Settings; without it Ctrl+4 opens Settings and Ctrl+5 does nothing.
    for (int i = 0; i < 5; ++i) {
        auto* s = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
        connect(s, &QShortcut::activated, this, [this, i] { openAt(i); });
    }
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { cycle(1); });
    // Qt may report Tab with Shift held as Key_Backtab or as Key_Tab, so both sequences are bound.
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}) {
        auto* previous = new QShortcut(k, this);
        connect(previous, &QShortcut::activated, this, [this] { cycle(-1); });
    }

    connect(&HubNav::instance(), &HubNav::changed, this, &HubShell::_sync);
    connect(&OwnerSession::instance(), &OwnerSession::changed, this, &HubShell::_sync);
    connect(&StatusWatch::instance(), &StatusWatch::changed, this, &HubShell::_syncIncident);
    // Comes after the bars and the page host are made, since _sync and the _place it ends with use
    // them unchecked. This call builds the first page, and its pageChanged goes out before an
    // owner can connect, so the first page has to be read from page().
    _sync();
    _syncIncident();
}

std::vector<HubTab> HubShell::shownTabs() const {
    std::vector<HubTab> out;
    for (const auto& row : tabs(OwnerSession::instance().active()))
        out.push_back(row.tab);
    return out;
}

void HubShell::openAt(int index) {
    const auto shown = shownTabs();
    if (index >= 0 && index < static_cast<int>(shown.size()))
        HubNav::instance().open(shown[static_cast<size_t>(index)]);
}

void HubShell::cycle(int step) {
    const auto shown = shownTabs();
    const auto it = std::find(shown.begin(), shown.end(), _shown);
    const int n = static_cast<int>(shown.size());
    const int at = it == shown.end() ? 0 : static_cast<int>(it - shown.begin());
    // The remainder keeps the sign in C++, hence the second step: with 5 tabs, going back from
    // position 0 gives -1 % 5 = -1, then 4, the last tab; going on from 4 gives 5 % 5 = 0. The
    // table holds at least four tabs, so n is not zero.
    HubNav::instance().open(shown[static_cast<size_t>(((at + step) % n + n) % n)]);
}

void HubShell::_sync() {
    // Reading the session may end it (at its expiry), which notifies again: that inner
    // pass does the work.
    if (_syncing)
        return;
    // Set before active() is asked: a change signalled from inside that call comes back here and
    // returns at the check above, while this pass goes on with the value it was given.
    _syncing = true;
    const bool active = OwnerSession::instance().active();
    const HubTab wanted = HubNav::instance().tab();
    HubTab shown = wanted;
    if (wanted == HubTab::server && !active) {
        // Settings in this very frame; the navigation state catches up right after,
        // not while this pass runs.
        shown = HubTab::settings;
        // An open() made during this pass would have its change signal dropped by _syncing, so it
        // waits for the event loop. The flag keeps it to one pending timer, and the timer checks
        // both conditions again because the tab or the session may have changed by then.
        if (!_catchUpQueued) {
            _catchUpQueued = true;
            QTimer::singleShot(0, this, [this] {
                _catchUpQueued = false;
                if (HubNav::instance().tab() == HubTab::server && !OwnerSession::instance().active())
                    HubNav::instance().open(HubTab::settings);
            });
        }
    }

    const auto rows = tabs(active);
    _side->sync(rows, shown);
    _bottom->sync(rows, shown);

    // _shown starts as a real tab, so _hasPage is what makes the first pass build a page. It is
    // set even when the tab has no factory, so later passes for the same tab do not try again.
    if (!_hasPage || shown != _shown) {
        // Read before the old page is hidden, because hiding the widget that holds the focus moves
        // the focus elsewhere.
        const bool hadFocus = _page && _page->isAncestorOf(QApplication::focusWidget());
        if (_page) {
            // Later: the old page may be the one whose handler led here.
            QWidget* old = _page;
            old->hide();
            old->deleteLater();
        }
        _shown = shown;
        _hasPage = true;
        _page = nullptr;
        // Without a factory _page stays null, and pageChanged then carries null.
        if (PageFactory factory = pageFactory(shown))
            _page = factory(_pageHost);
        if (_page) {
            _page->setObjectName(_page->objectName().isEmpty() ? QStringLiteral("page-") + hubTabKey(shown)
                                                               : _page->objectName());
            // A page that takes the focus itself (a scrolling column) says which page it is.
            if (_page->accessibleName().isEmpty())
                _page->setAccessibleName(tabLabel(shown));
            // A child made after its parent was shown stays hidden until show() is called; the
            // size is set first so the page does not appear at a default one.
            _page->setGeometry(_pageHost->rect());
            _page->show();
        }
        _pageHost->setAccessibleName(tabLabel(shown));
        if (hadFocus) {
            NavBar* nav = _phone ? _bottom : _side;
            if (NavEntry* e = nav->entry(shown))
                e->setFocus(Qt::ActiveWindowFocusReason);
        }
        emit pageChanged(_page);
    }
    _syncing = false;
    _place();
}

void HubShell::_syncIncident() {
    const bool incident = StatusWatch::instance().topIncident().has_value();
    _side->setIncident(incident);
    _bottom->setIncident(incident);
}

void HubShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place();
}

void HubShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* w = window();
    // Window state changes are delivered to the top-level window, not to its children, so the
    // shell listens there. showEvent comes again after each hide; the filter moves only when the
    // window is a different one.
    if (w != this && w != _watchedWindow) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = w;
        w->installEventFilter(this);
    }
    // The window's one toast host: every page's feedback goes there.
    OvToastHost::install(w);
    _place();
    // The shown tab's entry holds the focus from the start (without a keyboard ring), so
    // Tab begins in the navigation and nothing else takes it on activation.
    if (!w->focusWidget()) {
        NavBar* nav = _phone ? _bottom : _side;
        if (NavEntry* e = nav->entry(_shown))
            e->setFocus(Qt::ActiveWindowFocusReason);
    }
}

bool HubShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _watchedWindow && event->type() == QEvent::WindowStateChange) {
        WindowGrip::placeAll(this);
        _titleBar->update();
    }
    return QWidget::eventFilter(watched, event);
}

void HubShell::_place() {
    using namespace OvMetrics;
    const int w = width(), h = height();
    const bool phone = layoutOf(static_cast<double>(w)) == OvLayout::phone;
    // Done before the visibility changes below: once the old bar is hidden its entry no longer has
    // the focus, and the loop would find nothing to hand over.
    if (phone != _phone) {
        // The focus stays on the shown tab's entry when the navigation changes sides.
        NavBar* from = _phone ? _bottom : _side;
        NavBar* to = phone ? _bottom : _side;
        NavEntry* focused = nullptr;
        for (NavEntry* e : from->entries())
            if (e->hasFocus())
                focused = e;
        _phone = phone;
        if (focused)
            if (NavEntry* e = to->entry(focused->tab()))
                e->setFocus(Qt::ActiveWindowFocusReason);
    }
    _titleBar->setVisible(!phone);
    _side->setVisible(!phone);
    _bottom->setVisible(phone);
    // The page stops short of the right-edge resize grip, so its scroll bar stays whole.
    const int grip = resizeGrip;
    if (phone) {
        // The page takes the full height and runs under the floating bar, which is raised to stay
        // above it. Clamping to 0 keeps a very small window from giving a negative size.
        _pageHost->setGeometry(0, 0, std::max(0, w - grip), h);
        _bottom->setGeometry(bottomNavSideMargin, h - bottomNavBottomMargin - bottomNavHeight,
                             std::max(0, w - 2 * bottomNavSideMargin), bottomNavHeight);
        _bottom->raise();
    } else {
        _titleBar->setGeometry(0, 0, w, titleBarHeight);
        _side->setGeometry(0, titleBarHeight, sideNavWidth, std::max(0, h - titleBarHeight));
        _pageHost->setGeometry(sideNavWidth, titleBarHeight, std::max(0, w - sideNavWidth - grip),
                               std::max(0, h - titleBarHeight));
    }
    // No layout manager links the page to its host, so the host's new size is passed on by hand.
    if (_page)
        _page->setGeometry(_pageHost->rect());
    WindowGrip::placeAll(this);
    // Toasts float above the bottom navigation, never over it.
    if (OvToastHost* toasts = OvToastHost::of(this))
        toasts->setBottomInset(phone ? bottomNavBottomMargin + bottomNavHeight : 0);
}

} // namespace orvik
