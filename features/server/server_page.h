#pragma once

class QWidget;

namespace orvik {

// The page of its tab, handed to the shell through the page registry.
QWidget* createServerPage(QWidget* parent);

} // namespace orvik
