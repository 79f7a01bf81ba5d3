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

    // Registers the embedded font files with the font database; later calls do nothing.
    // Returns the number of files registered by the first call.
    static int load();

    // The family to ask for: the brand family when it is available, else the fallback.
    static QString text();
    static QString display();
    static QString mono();

    // True when the family is known to the font database.
    static bool available(const QString& family);
};

} // namespace orvik
