#pragma once

#include <QString>

namespace orvik {

// The three type families. Loaded once from the module's embedded resources; a family
// that could not be loaded falls back to the system's sans-serif (text, display) or
// monospace (mono).
class OvFonts {
public:
    static constexpr const char* textFamily = "Golos Text";
    static constexpr const char* displayFamily = "Unbounded";
    static constexpr const char* monoFamily = "Cascadia Mono";
    // The same faces with tabular digits as their default figures (the toolkit has no
    // switch for the fonts' "tnum" feature): for figures, times, versions and sizes.
    static constexpr const char* textFiguresFamily = "Golos Text Figures";
    static constexpr const char* displayFiguresFamily = "Unbounded Figures";

    // Registers the embedded font files with the font database; later calls do nothing.
    // Returns the number of files registered by the first call.
    static int load();

    // The family to ask for: the brand family when it is available, else the fallback.
    static QString text();
    static QString display();
    static QString mono();
    static QString textFigures();
    static QString displayFigures();

    // True when the family is known to the font database.
    static bool available(const QString& family);
};

} // namespace orvik
