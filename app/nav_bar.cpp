/*
 * Lays out and paints the navigation in its two styles and keeps the blurred glass behind the
 * bottom bar current. A sync matches the entries to the tab rows, then applies order, selection,
 * dot and placing. The glass takes its own path: showing the bar, moving it or a page repaint
 * starts a timer, the timer captures and blurs what lies beneath, and painting only draws the last
 * result. That path needs the page area and the bar to have the same parent.
 */
#include "app/nav_bar.h"

#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/blur.h"
#include "core/ui/orvik_mark.h"
#include "core/ui/orvik_wordmark.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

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
    // Repaints under the bar come in bursts (a scroll, a row's progress): one capture each.
    _recapture.setSingleShot(true);
    _recapture.setInterval(OvMetrics::bottomNavBackdropMs);
    connect(&_recapture, &QTimer::timeout, this, [this] {
        _captureBackdrop();
        update();
    });
}

void NavBar::setBackdropSource(QWidget* pageArea) { _pageArea = pageArea; }

void NavBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_style == NavEntry::Style::bottom) {
        // The filter sits on the application because paint events go to the individual widgets
        // inside the page; a filter on the page area alone would miss them.
        qApp->installEventFilter(this);
        _recapture.start();
    }
}

void NavBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    _recapture.stop();
}

void NavBar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Starting a running timer begins its interval anew, so while the bar keeps moving the capture
    // waits for a pause.
    if (_style == NavEntry::Style::bottom && isVisible())
        _recapture.start();
}

// Only watches and lets the events pass. A timer that already runs is left to finish, so a steady
// scroll cannot keep pushing the capture off.
bool NavBar::eventFilter(QObject* watched, QEvent* event) {
    // A repaint inside the page area that reaches under the bar makes the glass stale.
    if (event->type() == QEvent::Paint && !_capturing && _pageArea && parentWidget()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == _pageArea || _pageArea->isAncestorOf(w))) {
            // Brings the repainted area into the parent's coordinates, the ones geometry() uses.
            // With the bar at y 700 to 764, an area from 600 to 720 that overlaps it sideways
            // starts a capture; one wholly inside the bar does not.
            const QRect area = static_cast<QPaintEvent*>(event)->rect().translated(w->mapTo(parentWidget(), QPoint()));
            // A repaint that stays within the bar is the bar's own (the page shows through
            // its corners), not a change of the page: capturing on it would never end.
            if (area.intersects(geometry()) && !geometry().contains(area) && !_recapture.isActive())
                _recapture.start();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NavBar::_captureBackdrop() {
    QWidget* shell = parentWidget();
    if (_style != NavEntry::Style::bottom || !shell || _capturing || size().isEmpty())
        return;
    // Rendering the page below sends paint events through eventFilter(); the flag keeps them from
    // starting the next capture.
    _capturing = true;
    // A margin of three sigmas keeps the blur from fading at the bar's edges.
    const int margin = static_cast<int>(std::ceil(3 * OvMetrics::glassBlurSigma));
    const QRect area = geometry().adjusted(-margin, -margin, margin, margin) & shell->rect();
    const double dpr = devicePixelRatioF();
    QImage image(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(OvColor::c(OvColor::surface));
    {
        QPainter p(&image);
        // The window's background (the shell itself is transparent), then the page area.
        if (QWidget* base = shell->parentWidget())
            base->render(&p, QPoint(), QRegion(area.translated(shell->pos())), QWidget::DrawWindowBackground);
        if (_pageArea && _pageArea->isVisible()) {
            // render() takes its source in the page area's own coordinates, while the target point
            // is relative to the image. If the page begins 40 below the top of area, its first row
            // lands at 40 in the image.
            const QRect source = area.translated(-_pageArea->pos()) & _pageArea->rect();
            if (!source.isEmpty())
                _pageArea->render(&p, _pageArea->pos() + source.topLeft() - area.topLeft(), QRegion(source),
                                  QWidget::DrawChildren);
        }
    }
    const QImage blurred = gaussianBlur(image, OvMetrics::glassBlurSigma * dpr);
    // Cuts the margin off again. The offset is measured because area was clipped to the shell:
    // with a margin of 30 and the bar 12 from the left edge, the cut starts at 12, not 30, times
    // the pixel ratio.
    _backdrop = blurred.copy(QRect((geometry().topLeft() - area.topLeft()) * dpr, size() * dpr));
    _backdrop.setDevicePixelRatio(dpr);
    ++_captures;
    _capturing = false;
}

NavEntry* NavBar::entry(HubTab tab) const {
    const auto it = _entries.find(tab);
    return it == _entries.end() ? nullptr : it->second;
}

std::vector<NavEntry*> NavBar::entries() const {
    std::vector<NavEntry*> out;
    // at() relies on sync() leaving _order and _entries with the same tabs.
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
            // Hidden at once because deleteLater() acts only after control returns to the event
            // loop. Erased from the map, the tab gets a fresh entry if it comes back.
            it->second->hide();
            it->second->deleteLater();
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& row : rows) {
        // An existing entry keeps its widget and the label function it was created with; the row's
        // label serves new entries only.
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
    // Applied again because a Status entry created just now starts without its dot.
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
    // The leftover width is split into n + 1 equal gaps, the outer two included. For a width of
    // 400 and four entries of 80, each gap is (400 - 320) / 5 = 16 and the entries start at 16,
    // 112, 208 and 304.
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
    const double r = OvMetrics::bottomNavRadius;
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    if (!_backdrop.isNull()) {
        p.save();
        p.setClipPath(shape);
        p.drawImage(QPointF(0, 0), _backdrop);
        p.restore();
    }
    p.setPen(QPen(OvColor::c(OvColor::outline), 1));
    p.setBrush(OvColor::c(OvColor::bottomNavFill));
    p.drawPath(shape);
}

} // namespace orvik
