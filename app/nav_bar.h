#pragma once

#include "app/nav_entry.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace orvik {

class OrvikMark;
class OrvikWordmark;

// A row of the tab table: the tab and its label, produced in the language of the moment.
struct HubTabRow {
    HubTab tab;
    std::function<QString()> label;
};

// The navigation: the side column (brand, entries, the Server entry set apart, the status
// dot) or the floating bottom bar. Its entries are kept by tab: a sync adds and removes
// only the entries whose tabs came or went, so focus and hover survive.
class NavBar : public QWidget {
    Q_OBJECT
public:
    explicit NavBar(NavEntry::Style style, QWidget* parent = nullptr);

    NavEntry::Style style() const { return _style; }
    void sync(const std::vector<HubTabRow>& rows, HubTab selected);
    // The red dot on the Status entry (side navigation only).
    void setIncident(bool incident);

    NavEntry* entry(HubTab tab) const;
    std::vector<NavEntry*> entries() const;

    // The bottom bar's glass: what the page area shows beneath it, blurred. Captured again
    // when the page repaints an area that reaches beyond the bar (a scroll, a new row) or
    // the bar moves; never for the bar's own repaints.
    void setBackdropSource(QWidget* pageArea);
    const QImage& backdrop() const { return _backdrop; }
    int backdropCaptures() const { return _captures; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _place();
    void _captureBackdrop();

    NavEntry::Style _style;
    OrvikMark* _mark = nullptr;
    OrvikWordmark* _wordmark = nullptr;
    std::map<HubTab, NavEntry*> _entries;
    std::vector<HubTab> _order;
    bool _incident = false;
    QPointer<QWidget> _pageArea;
    QImage _backdrop;
    QTimer _recapture;
    bool _capturing = false;
    int _captures = 0;
};

} // namespace orvik
