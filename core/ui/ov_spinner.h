#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvik {

// A circular spinner: a 270° arc turned by `turn` (0..1 of a full turn).
void paintSpinner(QPainter& painter, const QRectF& box, double stroke, const QColor& color, double turn);

// The spinner phase for the current moment (one turn per spinnerTurnMs).
double spinnerTurnNow();

} // namespace orvik
