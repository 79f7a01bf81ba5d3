/*
 * Draws a row of exclusive choices and fades the highlight between them. A tap travels from
 * OvSegment::activate to the owner's tapped(), which selects nothing by itself; the selection
 * moves when setSelectedIndex passes the new state to the segments. Each segment keeps the logical
 * state in _selected and the fade position in _t, and painting mixes the two. setLabels has to run
 * before setSelectedIndex, because new segments start unselected.
 */
#include "core/ui/ov_segmented.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/shape_cache.h"
#include "core/theme/text_styles.h"
#include "core/ui/ov_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

OvSegment::OvSegment(OvSegmentedBase* owner, int index, const QString& label)
    : OvControl(owner), _owner(owner), _index(index), _label(label) {
    setObjectName(QStringLiteral("ovSegment"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(segmentAnimationMs);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _t = v.toDouble();
        update();
    });
}

int OvSegment::_paddingV() const {
    return layoutOf(this) == OvLayout::phone ? segmentPhonePaddingV : segmentPaddingV;
}

QSize OvSegment::sizeHint() const {
    // Measured at the selected weight so the row does not shift when the selection moves.
    const QFontMetricsF fm(ovFont(textStyle(TextRole::body).family, segmentFontSize, 600));
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(_label))) + 1 + 2 * segmentPaddingH,
                 static_cast<int>(std::ceil(fm.height())) + 2 * _paddingV());
}

void OvSegment::setSelected(bool selected) {
    if (selected == _selected)
        return;
    _selected = selected;
    // The fade starts from the current _t, not from 0 or 1, so a change in mid-fade turns round
    // without a jump: deselected at 0.4, it runs from 0.4 to 0. A hidden segment takes its final
    // look at once, which is why the initial selection does not fade in.
    _animation->stop();
    if (isVisible()) {
        _animation->setStartValue(_t);
        _animation->setEndValue(selected ? 1.0 : 0.0);
        _animation->start();
    } else {
        _t = selected ? 1 : 0;
        update();
    }
    notifyAccessible(QAccessible::StateChanged);
}

void OvSegment::activate() { _owner->tapped(_index); }

void OvSegment::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (_t > 0) {
        p.setOpacity(_t);
        drawRoundedBox(p, box.adjusted(0.5, 0.5, -0.5, -0.5), segmentRadius, c(segmentSelectedFill),
                       QPen(c(segmentSelectedBorder), 1));
        p.setOpacity(1);
    }
    // The weight follows _selected and switches at once, while fill and text colour follow _t. The
    // size hint already allows for the heavier weight, so this switch needs no relayout.
    const QFont font = ovFont(textStyle(TextRole::body).family, segmentFontSize, _selected ? 600 : 400);
    p.setFont(font);
    const QColor muted = c(textMuted), on = c(onSurface);
    // Each channel is blended on its own: a red of 100 fading to 200 is 150 at _t 0.5. Alpha is
    // blended too, so translucent theme colours also fade evenly.
    p.setPen(QColor(int(muted.red() + (on.red() - muted.red()) * _t), int(muted.green() + (on.green() - muted.green()) * _t),
                    int(muted.blue() + (on.blue() - muted.blue()) * _t),
                    int(muted.alpha() + (on.alpha() - muted.alpha()) * _t)));
    p.drawText(box, Qt::AlignCenter, _label);
    paintFocusRing(p, box, segmentRadius);
}

OvSegmentedBase::OvSegmentedBase(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ovSegmented"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(segmentedPadding, segmentedPadding, segmentedPadding, segmentedPadding);
    _row->setSpacing(0);
}

void OvSegmentedBase::setLabels(const QStringList& labels) {
    // Deleting a widget also takes it out of its parent and the row layout, so only the list is
    // left to clear. The index given to each new segment is its position in that list, and
    // tapped() receives the same number.
    qDeleteAll(_segments);
    _segments.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new OvSegment(this, i, labels[i]);
        _row->addWidget(segment);
        _segments << segment;
    }
}

void OvSegmentedBase::setSelectedIndex(int index) {
    _selected = index;
    // Every segment is told its state, but setSelected returns early when nothing changes, so just
    // the old and the new choice animate. An index that matches no segment, such as -1, leaves the
    // whole row unselected.
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setSelected(i == index);
}

void OvSegmentedBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), segmentedRadius, c(inputFill), QPen(c(track), 1));
}

} // namespace orvik
