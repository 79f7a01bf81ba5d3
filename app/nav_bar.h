#pragma once

#include "app/nav_entry.h"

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _place();

    NavEntry::Style _style;
    OrvikMark* _mark = nullptr;
    OrvikWordmark* _wordmark = nullptr;
    std::map<HubTab, NavEntry*> _entries;
    std::vector<HubTab> _order;
    bool _incident = false;
};

} // namespace orvik
