/*
 * Draws one line of text as a pressable control and runs a stored callback on activation. The size
 * hint and the painting both rely on the style's line height and ringRoom, so these have to stay
 * in step. Text wider than the control is elided in painting only; the accessible label keeps the
 * full string.
 */
#include "features/settings/tap_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvik {

namespace {
constexpr int ringRoom = 2; // room above and below the text for the focus ring
}

TapText::TapText(const QString& text, TextRole role, QAccessible::Role accessibleRole, std::function<void()> onTap,
                 QWidget* parent)
    : OvControl(parent), _text(text), _style(textStyle(role)), _role(accessibleRole), _onTap(std::move(onTap)) {
    setFont(_style.font());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TapText::setText(const QString& text) {
    if (text == _text)
        return;
    _text = text;
    updateGeometry();
    update();
    notifyAccessible(QAccessible::NameChanged);
}

void TapText::setColor(const QColor& color) {
    _style.color = color;
    update();
}

QSize TapText::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(_text))) + 1,
                 static_cast<int>(std::ceil(_style.lineHeight)) + 2 * ringRoom);
}

void TapText::activate() {
    if (_onTap) {
        // The copy keeps the callable alive while it runs, even if the tap destroys this control.
        auto tap = _onTap;
        tap();
    }
}

void TapText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(_style.color);
    const QRectF box = QRectF(rect()).adjusted(0, ringRoom, 0, -ringRoom); // flush with the texts beside
    const QFontMetricsF fm(font());
    const QString shown = fm.elidedText(_text, Qt::ElideRight, box.width());
    // Centres the glyphs in the line: line height 20, ascent 12 and descent 4 put the baseline 2 +
    // 12 = 14 below the box top.
    const double baseline = box.top() + (_style.lineHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    p.drawText(QPointF(box.left(), baseline), shown);
    paintFocusRing(p, QRectF(rect()), 6);
}

} // namespace orvik
