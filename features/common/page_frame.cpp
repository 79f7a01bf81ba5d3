/*
 * Builds a page's column once, in the constructor, and afterwards changes only what depends on the
 * layout class or the subtitle. _apply runs from the constructor and after every resize and show,
 * and returns early when the class is unchanged. It finds the gap above the children through
 * _gapIndex, so code that inserts items before that gap must move the index too, as setSubtitle
 * does.
 */
#include "features/common/page_frame.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/ov_text.h"

#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace orvik {

using namespace OvMetrics;

PageFrame::PageFrame(const QString& title, const QString& subtitle, std::vector<QWidget*> children, QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("pageFrame"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    _content = new QWidget;
    _content->setObjectName(QStringLiteral("pageContent"));
    _content->setAutoFillBackground(false);
    _column = new QVBoxLayout(_content);
    _column->setSpacing(0);

    _title = new OvText(title, TextRole::display, _content);
    _title->setObjectName(QStringLiteral("pageTitle"));
    _column->addWidget(_title);
    if (!subtitle.isEmpty()) {
        _column->addSpacing(pageSubtitleGap);
        _subtitle = new OvText(subtitle, TextRole::body, _content);
        _subtitle->setObjectName(QStringLiteral("pageSubtitle"));
        _subtitle->setColor(OvColor::c(OvColor::textMuted));
        _column->addWidget(_subtitle);
    }
    // The index is 1 when only the title stands before the gap, and 3 when the subtitle's gap and
    // text do.
    _gapIndex = _column->count();
    _column->addSpacing(pageChildrenGap);
    for (QWidget* child : children) {
        child->setParent(_content);
        _column->addWidget(child);
    }
    // Takes the spare height, so the blocks keep to the top of a tall window; later blocks belong
    // before it.
    _column->addStretch(1);
    setWidget(_content);
    _content->setAutoFillBackground(false); // setWidget() turned it on
    _apply();
}

void PageFrame::_apply() {
    const OvLayout next = layoutOf(this);
    // _layout starts as desktop, so without _applied the first pass in a desktop window would
    // return here and leave the margins unset.
    if (_applied && next == _layout)
        return;
    _applied = true;
    _layout = next;
    const bool phone = next == OvLayout::phone;
    _title->setRole(phone ? TextRole::displayPhone : TextRole::display);
    if (phone)
        _column->setContentsMargins(pagePhoneLeft, pagePhoneTop, pagePhoneRight, pagePhoneBottom);
    else
        _column->setContentsMargins(pageLeft, pageTop, pageRight, pageBottom);
    if (auto* gap = _column->itemAt(_gapIndex)->spacerItem()) {
        gap->changeSize(0, phone ? pagePhoneChildrenGap : pageChildrenGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A spacer already in a layout does not report its new size; the layout has to be
        // invalidated to pick it up.
        _column->invalidate();
    }
}

void PageFrame::setSubtitle(const QString& subtitle) {
    if (!_subtitle) {
        if (subtitle.isEmpty())
            return;
        // Right under the title: the gap, then the text.
        _column->insertSpacing(1, pageSubtitleGap);
        _subtitle = new OvText(subtitle, TextRole::body, _content);
        _subtitle->setObjectName(QStringLiteral("pageSubtitle"));
        _subtitle->setColor(OvColor::c(OvColor::textMuted));
        _column->insertWidget(2, _subtitle);
        _subtitle->show();
        // Two items now stand before the children gap, so its index goes from 1 to 3; otherwise
        // _apply would look at the subtitle's gap instead.
        _gapIndex += 2;
        return;
    }
    const bool shown = !subtitle.isEmpty();
    if (shown && _subtitle->text() != subtitle)
        _subtitle->setText(subtitle);
    // Asked relative to _content, so the answer also holds while the page itself is not on screen.
    if (_subtitle->isVisibleTo(_content) == shown)
        return;
    _subtitle->setVisible(shown);
    // Item 1 is the subtitle's gap whether the constructor or this method made it. It shrinks to 0
    // instead of being removed, so _gapIndex stays right.
    if (auto* gap = _column->itemAt(1)->spacerItem()) {
        gap->changeSize(0, shown ? pageSubtitleGap : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        _column->invalidate();
    }
}

void PageFrame::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    _apply();
}

void PageFrame::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    _apply();
}

} // namespace orvik
