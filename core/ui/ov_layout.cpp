/*
 * Sorts a width into phone, tablet or desktop; a width exactly on a boundary goes to the larger
 * class, and a null widget counts as desktop.
 */
#include "core/ui/ov_layout.h"

#include "core/theme/metrics.h"

#include <QWidget>

namespace orvik {

OvLayout layoutOf(double w) {
    if (w < OvMetrics::phoneBelow)
        return OvLayout::phone;
    return w >= OvMetrics::desktopFrom ? OvLayout::desktop : OvLayout::tablet;
}

OvLayout layoutOf(const QWidget* context) {
    if (!context)
        return OvLayout::desktop;
    const QWidget* window = context->window();
    return layoutOf(static_cast<double>((window ? window : context)->width()));
}

} // namespace orvik
