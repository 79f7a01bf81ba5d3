#pragma once

#include "core/state/hub_nav.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvik {

// The navigation's tab icons, outlined 24-unit designs scaled to the box.
void paintTabIcon(QPainter& painter, HubTab tab, const QRectF& box, const QColor& color);

// The title bar's window buttons.
enum class TitleGlyph { minimize, maximize, restore, close };
void paintTitleGlyph(QPainter& painter, TitleGlyph glyph, const QRectF& box, const QColor& color);

} // namespace orvik
