#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

namespace orvik {

class MainWindow;

// The root view lives only while the window is shown. A start in the tray builds no page
// and no glass; hiding the window (closing it to the tray) discards the root view with
// its pages and their caches, and the next show builds it again, on the tab that was open
// (the navigation state outlives it). Being minimised is not hidden: the view stays.
// Builds the view at once when the window is already shown.
void keepRootViewWhileShown(MainWindow& window, std::function<QWidget*()> make);

// Ends once a shown widget has been painted in a frame that went out to the window system,
// or after timeoutMs if none is. (Watch the root view, not the window: a window whose
// content covers it gets no paint event of its own.)
QCoro::Task<> widgetPainted(QWidget* widget, int timeoutMs);

} // namespace orvik
