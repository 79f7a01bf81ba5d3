#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvik {

// The few outlined icons the kit draws itself (24-unit designs scaled to the box).
enum class OvIcon { checkCircle, errorOutline, warning, help, article, cloudOff, info };

void paintOvIcon(QPainter& painter, OvIcon icon, const QRectF& box, const QColor& color);

} // namespace orvik
