/*
 * Paints one frame of a spinner and derives its phase from the clock, so spinners using
 * spinnerTurnNow stay in step; repainting is up to the caller.
 */
#include "core/ui/ov_spinner.h"

#include "core/theme/metrics.h"

#include <QDateTime>
#include <QPainter>

namespace orvik {

void paintSpinner(QPainter& p, const QRectF& box, double stroke, const QColor& color, double turn) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const double inset = stroke / 2;
    const QRectF r = box.adjusted(inset, inset, -inset, -inset);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: turn 0 gives
    // 1440, the top, and 0.25 gives 0. The negative span runs clockwise.
    const int start = static_cast<int>(std::lround((90.0 - turn * 360.0) * 16));
    p.drawArc(r, start, -270 * 16);
    p.restore();
}

double spinnerTurnNow() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() % OvMetrics::spinnerTurnMs;
    return double(ms) / OvMetrics::spinnerTurnMs;
}

} // namespace orvik
