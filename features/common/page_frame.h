#pragma once

#include "core/ui/ov_layout.h"

#include <QScrollArea>

#include <vector>

class QVBoxLayout;

namespace orvik {

class OvText;

// A tab page: the title, an optional subtitle and the page's blocks, in one vertically
// scrolling column with the phone or wide paddings by the window's layout class.
class PageFrame : public QScrollArea {
    Q_OBJECT
public:
    PageFrame(const QString& title, const QString& subtitle = {}, std::vector<QWidget*> children = {},
              QWidget* parent = nullptr);

    // Shows, changes or (empty) removes the subtitle and its gap; an unchanged text costs
    // nothing, so a page may call it on every notification.
    void setSubtitle(const QString& subtitle);

    OvText* titleText() const { return _title; }
    OvText* subtitleText() const { return _subtitle; }
    QWidget* content() const { return _content; }
    OvLayout currentLayout() const { return _layout; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _apply();
    QWidget* _content;
    QVBoxLayout* _column;
    OvText* _title;
    OvText* _subtitle = nullptr;
    int _gapIndex = -1;
    OvLayout _layout = OvLayout::desktop;
    bool _applied = false;
};

} // namespace orvik
