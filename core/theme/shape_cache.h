#pragma once

#include <QBrush>
#include <QPen>
#include <QRectF>

class QPainter;

namespace orvik {

// Draws an antialiased rounded rectangle (the fill, then the outline) as `QPainter::drawRoundedRect`
// would, from a shared cache of drawn shapes. Rasterising the path costs the raster engine
// a pass that it spreads over its threads on every paint, which under load keeps the UI
// thread waiting for them; a cached shape is one blend. Shapes that cannot be cached (a
// scaled or rotated painter, a patterned pen or brush) are drawn directly.
void drawRoundedBox(QPainter& painter, const QRectF& box, double radius, const QBrush& fill, const QPen& pen = Qt::NoPen);

// Frees the cached shapes (while the window is hidden).
void dropShapeCache();

} // namespace orvik
