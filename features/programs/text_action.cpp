/*
 * Draws and drives a text-only button on top of OvControl. Whether an action is stored decides if
 * it is enabled, and that in turn picks the cursor, the hover fill and the opacity. The setters
 * compare first, then repaint, re-measure or notify accessibility as far as the change needs. The
 * label's measured width gives the size hint, so the font and the padding must stay the same in
 * measuring and in painting.
 */
#include "features/programs/text_action.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/text_styles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

namespace {
QFont actionFont() { return ovFont(QStringLiteral("Golos Text"), textActionFontSize, 600); }
} // namespace

TextAction::TextAction(const QString& label, Action onTap, TextActionTone tone, QWidget* parent)
    : OvControl(parent), _label(label), _onTap(std::move(onTap)), _tone(tone) {
    setObjectName(QStringLiteral("textAction"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stored on the widget so that sizeHint and paintEvent both read the same font.
    setFont(actionFont());
    setCursor(enabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TextAction::setLabel(const QString& label) {
    if (label == _label)
        return;
    _label = label;
    updateGeometry();
    update();
    notifyAccessible(QAccessible::NameChanged);
}

// Functions cannot be compared, so the new action is stored each time; only a switch between empty
// and set touches the cursor, the paint and the accessible state.
void TextAction::setOnTap(Action onTap) {
    const bool was = enabled();
    _onTap = std::move(onTap);
    if (was == enabled())
        return;
    setCursor(enabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
    notifyAccessible(QAccessible::StateChanged);
}

void TextAction::setTone(TextActionTone tone) {
    if (tone == _tone)
        return;
    _tone = tone;
    update();
}

QSize TextAction::sizeHint() const {
    const QFontMetricsF m(font());
    // Rounded up before the padding is added: an advance of 41.3 px reserves 42, so the label is
    // not elided at its own hint.
    return QSize(int(std::ceil(m.horizontalAdvance(_label))) + 2 * textActionPaddingH, textActionHeight);
}

QSize TextAction::minimumSizeHint() const { return sizeHint(); }

void TextAction::activate() {
    if (!enabled())
        return;
    // A copy: the action may replace this control's action (or the row) while it runs.
    const Action action = _onTap;
    action();
}

bool TextAction::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::HoverEnter:
        _hover = true;
        update();
        break;
    case QEvent::HoverLeave:
        _hover = false;
        update();
        break;
    default: break;
    }
    return OvControl::event(e);
}

void TextAction::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (enabled() && _hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(c(hairline));
        p.drawRoundedRect(box, textActionRadius, textActionRadius);
    }
    QColor color;
    switch (_tone) {
    case TextActionTone::accent: color = c(secondary); break;
    case TextActionTone::quiet: color = c(textMuted); break;
    case TextActionTone::danger: color = c(error); break;
    }
    p.setOpacity(enabled() ? 1.0 : buttonDisabledOpacity);
    p.setPen(color);
    p.setFont(font());
    const QString shown = QFontMetricsF(font()).elidedText(_label, Qt::ElideRight, box.width() - 2 * textActionPaddingH);
    p.drawText(box.adjusted(textActionPaddingH, 0, -textActionPaddingH, 0), Qt::AlignCenter, shown);
    // Back to full opacity, or the focus ring of a disabled control would be dimmed too.
    p.setOpacity(1);
    paintFocusRing(p, box, textActionRadius);
}

} // namespace orvik
