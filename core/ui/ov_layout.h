#pragma once

class QWidget;

namespace orvik {

// Width class of the window.
enum class OvLayout { phone, tablet, desktop };

// From a logical width: below 720 phone, from 1100 desktop, tablet between.
OvLayout layoutOf(double logicalWidth);
// From the logical width of the window that holds the widget (the widget's own width
// when it is a window or has none).
OvLayout layoutOf(const QWidget* context);

} // namespace orvik
