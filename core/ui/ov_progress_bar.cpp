/*
 * Draws a horizontal bar that fills up to a given value or, without one, shows a segment sweeping
 * across it. Both setters and the show and hide events go through _updateTimer, the one place that
 * starts and stops the timer. Each tick derives _phase from the clock and asks for a repaint;
 * painting only reads _value and _phase.
 */
#include "core/ui/ov_progress_bar.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

OvProgressBar::OvProgressBar(std::optional<double> value, QWidget* parent) : QWidget(parent), _value(value) {
    setObjectName(QStringLiteral("ovProgressBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("progress"));
}

QSize OvProgressBar::sizeHint() const { return QSize(160, progressHeight); }

void OvProgressBar::setValue(std::optional<double> value) {
    _value = value;
    _updateTimer();
    update();
}

void OvProgressBar::setPhase(double phase) {
    _phase = phase;
    // The phase stays fixed from here on: no method clears this flag, so the bar does not animate
    // again even if its value is removed later.
    _fixedPhase = true;
    _updateTimer();
    update();
}

void OvProgressBar::_updateTimer() {
    const bool run = !_value && !_fixedPhase && isVisible();
    if (run && !_timer)
        _timer = startTimer(16);
    else if (!run && _timer) {
        killTimer(_timer);
        _timer = 0;
    }
}

void OvProgressBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _updateTimer();
}

void OvProgressBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _updateTimer();
}

void OvProgressBar::timerEvent(QTimerEvent*) {
    // Taken from the clock instead of counted up, so bars shown together move in step and a late
    // tick jumps ahead rather than slowing the sweep.
    _phase = double(QDateTime::currentMSecsSinceEpoch() % indeterminateCycleMs) / indeterminateCycleMs;
    update();
}

void OvProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, (height() - progressHeight) / 2.0, width(), progressHeight);
    p.setClipRect(bar);
    p.setPen(Qt::NoPen);
    p.setBrush(c(track));
    p.drawRoundedRect(bar, progressRadius, progressRadius);
    p.setBrush(c(primary));
    if (_value) {
        QRectF fill = bar;
        fill.setWidth(bar.width() * std::clamp(*_value, 0.0, 1.0));
        p.drawRoundedRect(fill, progressRadius, progressRadius);
        return;
    }
    // A segment a third of the width sweeping from left to right.
    const double segment = bar.width() * 0.35;
    // At width 160 the segment is 56 wide and x runs from -56 at phase 0 to 160 at phase 1, so the
    // sweep starts and ends outside the bar; the clip hides the overhang.
    const double x = -segment + (bar.width() + segment) * _phase;
    p.drawRoundedRect(QRectF(x, bar.top(), segment, bar.height()), progressRadius, progressRadius);
}

} // namespace orvik
