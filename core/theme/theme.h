#pragma once

#include <QFont>
#include <QPalette>

class QApplication;
class QStyle;

namespace orvik {

// The hub's one dark theme: the palette handed to the toolkit, the default font and the
// timings of the standard components. The look of the standard components themselves
// comes from OrvikStyle (createStyle()).
struct OrvikTheme {
    QPalette palette;
    QFont font;        // "Golos Text", body size
    int tooltipDelayMs = 0;
    int animationMs = 0; // theme change animation

    QStyle* createStyle() const;
};

// A new theme object on each call.
OrvikTheme buildOrvikTheme();

// Loads the fonts and applies a theme to the running application (style, palette,
// default font, tooltip look). Safe to call again, e.g. after a language switch.
void applyOrvikTheme(const OrvikTheme& theme = buildOrvikTheme());

// Applies the theme the first time it is called, before the first widget of the hub's is
// shown; later calls do nothing. A start in the tray shows nothing and so loads no font.
void ensureOrvikTheme();

} // namespace orvik
