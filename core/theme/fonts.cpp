/*
 * Registers the embedded fonts once and picks the family name to use for each role. Every picker
 * calls load() before available(), since an embedded family is unknown to the database until its
 * file is registered. The result of the first load is kept for the process, even if some files
 * failed.
 */
#include "core/theme/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>
#include <QStringList>

// Q_INIT_RESOURCE must be used outside any namespace, hence this global helper.
static void initOrvikAssets() { Q_INIT_RESOURCE(assets); }

namespace orvik {
namespace {
// -1 means not tried yet; 0 means tried with no file registered, so a failed load is not repeated.
int g_loaded = -1;

QString systemSans() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }
QString systemMono() { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); }
} // namespace

int OvFonts::load() {
    if (g_loaded >= 0)
        return g_loaded;
    initOrvikAssets();
    g_loaded = 0;
    static const char* const files[] = {
        "GolosText-Regular.ttf", "GolosText-SemiBold.ttf", "Unbounded-Light.ttf",
        "Unbounded-Medium.ttf",  "Unbounded-SemiBold.ttf", "CascadiaMono-Regular.ttf",
        "GolosTextFigures-Regular.ttf", "UnboundedFigures-Medium.ttf",
    };
    for (const char* file : files) {
        // addApplicationFont() returns -1 on failure; such a file is just not counted.
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/") + QLatin1String(file)) >= 0)
            ++g_loaded;
    }
    return g_loaded;
}

bool OvFonts::available(const QString& family) {
    // Every text style asks, and listing the families is slow. The set is taken once the
    // embedded files are registered (nothing registers fonts after that), and only with a
    // GUI application, which the database needs.
    static QSet<QString> known;
    if (known.isEmpty() && g_loaded >= 0 && QGuiApplication::instance()) {
        const QStringList families = QFontDatabase::families();
        known = QSet<QString>(families.begin(), families.end());
    }
    // Until the set can be taken, the database is asked directly, so an early call does not fix an
    // incomplete list.
    return known.isEmpty() ? QFontDatabase::families().contains(family) : known.contains(family);
}

QString OvFonts::text() {
    load();
    return available(QLatin1String(textFamily)) ? QString::fromLatin1(textFamily) : systemSans();
}

QString OvFonts::display() {
    load();
    return available(QLatin1String(displayFamily)) ? QString::fromLatin1(displayFamily) : systemSans();
}

QString OvFonts::textFigures() {
    load();
    // Falls back in two steps: the plain text family first, then the system's sans-serif through
    // text().
    return available(QLatin1String(textFiguresFamily)) ? QString::fromLatin1(textFiguresFamily) : text();
}

QString OvFonts::displayFigures() {
    load();
    return available(QLatin1String(displayFiguresFamily)) ? QString::fromLatin1(displayFiguresFamily) : display();
}

QString OvFonts::mono() {
    load();
    if (available(QLatin1String(monoFamily)))
        return QString::fromLatin1(monoFamily);
    // Consolas is tried before the system's fixed-width font.
    if (available(QStringLiteral("Consolas")))
        return QStringLiteral("Consolas");
    return systemMono();
}

} // namespace orvik
