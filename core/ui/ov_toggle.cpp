/*
 * Draws an on/off switch whose knob slides when the value is set from outside. A tap only reports
 * the opposite value through _onChanged; the owner answers with setValue, which updates _value at
 * once and lets _t follow by animation. Accessibility reads _value, while painting depends on _t
 * alone, so the reported state can be ahead of the picture for the length of the slide.
 */
#include "core/ui/ov_toggle.h"

#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/shape_cache.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

OvToggle::OvToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : OvControl(parent), _value(value), _onChanged(std::move(onChanged)), _t(value ? 1 : 0) {
    setObjectName(QStringLiteral("ovToggle"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(toggleAnimationMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _t = v.toDouble();
        update();
    });
}

QString OvToggle::accessibleLabel() const { return _value ? orvik::tr("Вкл.", "On") : orvik::tr("Выкл.", "Off"); }

QSize OvToggle::sizeHint() const { return QSize(toggleWidth, toggleHeight); }

void OvToggle::setValue(bool value) {
    if (value == _value)
        return;
    _value = value;
    // Starting from the current _t lets a change in mid-slide reverse from where the knob is.
    // While hidden, the knob moves straight to its end. The early return above means that setting
    // the same value again does not restart a running slide.
    _animation->stop();
    if (isVisible()) {
        _animation->setStartValue(_t);
        _animation->setEndValue(value ? 1.0 : 0.0);
        _animation->start();
    } else {
        _t = value ? 1 : 0;
        update();
    }
    notifyAccessible(QAccessible::StateChanged);
}

void OvToggle::activate() {
    if (_onChanged) {
        // Copied because the handler may call setOnChanged, which would otherwise destroy the
        // function while it runs.
        auto callback = _onChanged;
        callback(!_value);
    }
}

void OvToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - toggleHeight) / 2.0, toggleWidth, toggleHeight);
    // Off look underneath, on look faded in over it.
    drawRoundedBox(p, track.adjusted(0.5, 0.5, -0.5, -0.5), toggleRadius, c(OvColor::track), QPen(c(outline), 1));
    if (_t > 0) {
        // The restore brings back full opacity, so the knob and the focus ring are not faded along
        // with the track.
        p.save();
        p.setOpacity(_t);
        QLinearGradient g(track.topLeft(), track.topRight());
        g.setColorAt(0, c(primary));
        g.setColorAt(1, c(primaryDeep));
        drawRoundedBox(p, track.adjusted(0.5, 0.5, -0.5, -0.5), toggleRadius, g, QPen(c(toggleOnBorder), 1));
        p.restore();
    }
    // The distance between the two end positions of the knob. With a width of 44, a padding of 3
    // and a knob of 18 it is 20, so the knob's left edge goes from 3 to 23 and is at 13 when _t is
    // 0.5.
    const double travel = toggleWidth - 2 * togglePadding - toggleKnob;
    const QRectF knob(track.left() + togglePadding + travel * _t, track.top() + togglePadding, toggleKnob, toggleKnob);
    QColor off = c(textMuted), on = c(white);
    // The knob's colour is blended per channel with the same _t that moves it, so position and
    // colour arrive together.
    QColor knobColor(int(off.red() + (on.red() - off.red()) * _t), int(off.green() + (on.green() - off.green()) * _t),
                     int(off.blue() + (on.blue() - off.blue()) * _t),
                     int(off.alpha() + (on.alpha() - off.alpha()) * _t));
    p.setPen(Qt::NoPen);
    p.setBrush(knobColor);
    p.drawEllipse(knob);
    paintFocusRing(p, track, toggleRadius);
}

} // namespace orvik
