#include "app/nav_bar.h"

#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/orvik_mark.h"
#include "core/ui/orvik_wordmark.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvik {

NavBar::NavBar(NavEntry::Style style, QWidget* parent) : QWidget(parent), _style(style) {
    installShellAccessibility();
    const bool side = style == NavEntry::Style::side;
    setObjectName(side ? QStringLiteral("sideNav") : QStringLiteral("bottomNav"));
    // The side column is a tab list; the bottom bar a plain group of buttons.
    setProperty("orvikAccessibleRole", static_cast<int>(side ? QAccessible::PageTabList : QAccessible::ToolBar));
    setAccessibleName(orvik::tr("Разделы", "Sections"));
    if (side) {
        _mark = new OrvikMark(OvMetrics::sideNavMark, OvVessel::hub, this);
        _wordmark = new OrvikWordmark(QStringLiteral("HUB"), this);
    }
}

NavEntry* NavBar::entry(HubTab tab) const {
    const auto it = _entries.find(tab);
    return it == _entries.end() ? nullptr : it->second;
}

std::vector<NavEntry*> NavBar::entries() const {
    std::vector<NavEntry*> out;
    for (HubTab t : _order)
        out.push_back(_entries.at(t));
    return out;
}

void NavBar::sync(const std::vector<HubTabRow>& rows, HubTab selected) {
    std::vector<HubTab> order;
    for (const auto& row : rows)
        order.push_back(row.tab);
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            it->second->hide();
            it->second->deleteLater();
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& row : rows) {
        if (_entries.count(row.tab))
            continue;
        auto* e = new NavEntry(row.tab, _style, row.label, this);
        e->setSelected(row.tab == selected, false);
        e->show();
        _entries[row.tab] = e;
    }
    _order = order;
    for (HubTab t : _order)
        _entries[t]->setSelected(t == selected);
    // Tab walks the entries in display order.
    for (size_t i = 1; i < _order.size(); ++i)
        setTabOrder(_entries[_order[i - 1]], _entries[_order[i]]);
    setIncident(_incident);
    _place();
}

void NavBar::setIncident(bool incident) {
    _incident = incident;
    if (NavEntry* status = entry(HubTab::status))
        status->setDot(incident && _style == NavEntry::Style::side);
}

void NavBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place();
}

void NavBar::_place() {
    using namespace OvMetrics;
    if (_style == NavEntry::Style::side) {
        const int markTop = sideNavTop;
        _mark->setGeometry(sideNavPaddingH + sideNavMarkInset, markTop, sideNavMark, sideNavMark);
        const QSize wm = _wordmark->sizeHint();
        _wordmark->setGeometry(_mark->geometry().right() + 1 + sideNavMarkGap, markTop + (sideNavMark - wm.height()) / 2,
                               wm.width(), wm.height());
        int y = markTop + sideNavMark + sideNavBrandGap;
        const int w = width() - 2 * sideNavPaddingH;
        for (HubTab t : _order) {
            if (t == HubTab::server)
                y += navServerGap;
            _entries[t]->setGeometry(sideNavPaddingH, y, w, navEntryHeight);
            y += navEntryHeight + navEntryGap;
        }
        return;
    }
    // Bottom bar: the entries spread evenly across the width.
    const int n = static_cast<int>(_order.size());
    if (n == 0)
        return;
    const int entryW = std::min(bottomNavEntryWidth, width() / n);
    const double gap = (width() - n * entryW) / static_cast<double>(n + 1);
    for (int i = 0; i < n; ++i)
        _entries[_order[static_cast<size_t>(i)]]->setGeometry(static_cast<int>(gap + i * (entryW + gap)), 0, entryW,
                                                             height());
}

void NavBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_style == NavEntry::Style::side) {
        // A hairline between the navigation and the page.
        p.setPen(QPen(OvColor::c(OvColor::navDivider), 1));
        p.drawLine(QPointF(width() - 0.5, 0), QPointF(width() - 0.5, height()));
        return;
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OvColor::c(OvColor::outline), 1));
    p.setBrush(OvColor::c(OvColor::bottomNavFill));
    p.drawRoundedRect(box, OvMetrics::bottomNavRadius, OvMetrics::bottomNavRadius);
}

} // namespace orvik
