/*
 * Builds the dark palette, default font and timings as a plain value, then installs them on the
 * running application. buildOrvikTheme() loads the fonts and returns data, applyOrvikTheme()
 * changes application-wide state, and ensureOrvikTheme() calls it at most once. Both of the
 * applying functions need an existing application object and return without effect if there is
 * none.
 */
#include "core/theme/theme.h"

#include "core/theme/fonts.h"
#include "core/theme/metrics.h"
#include "core/theme/orvik_style.h"
#include "core/theme/palette.h"
#include "core/theme/text_styles.h"

#include <QApplication>
#include <QToolTip>

namespace orvik {

QStyle* OrvikTheme::createStyle() const { return new OrvikStyle(); }

OrvikTheme buildOrvikTheme() {
    using namespace OvColor;
    // Comes before fontFor() below, so the families are loaded by the time a font is requested.
    OvFonts::load();
    OrvikTheme theme;
    QPalette& p = theme.palette;
    // Setting each group keeps inactive windows looking like the active one; WindowText, Text and
    // ButtonText alone turn faint when disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, c(surface));
        p.setColor(group, QPalette::WindowText, c(disabled ? textFaint : onSurface));
        p.setColor(group, QPalette::Base, c(surface));
        p.setColor(group, QPalette::AlternateBase, c(obsidianMid));
        p.setColor(group, QPalette::Text, c(disabled ? textFaint : onSurface));
        p.setColor(group, QPalette::PlaceholderText, c(textFaint));
        p.setColor(group, QPalette::Button, c(surface));
        p.setColor(group, QPalette::ButtonText, c(disabled ? textFaint : onSurface));
        p.setColor(group, QPalette::BrightText, c(white));
        p.setColor(group, QPalette::Highlight, c(selection));
        p.setColor(group, QPalette::HighlightedText, c(onSurface));
        p.setColor(group, QPalette::Link, c(secondary));
        p.setColor(group, QPalette::LinkVisited, c(secondary));
        p.setColor(group, QPalette::ToolTipBase, c(panel));
        p.setColor(group, QPalette::ToolTipText, c(onSurface));
        p.setColor(group, QPalette::Light, c(outline));
        p.setColor(group, QPalette::Midlight, c(hairline));
        p.setColor(group, QPalette::Mid, c(hairline));
        p.setColor(group, QPalette::Dark, c(black));
        p.setColor(group, QPalette::Shadow, c(black));
    }
    theme.font = fontFor(TextRole::body);
    theme.tooltipDelayMs = OvMetrics::tooltipDelayMs;
    theme.animationMs = OvMetrics::themeAnimationMs;
    return theme;
}

void applyOrvikTheme(const OrvikTheme& theme) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // A repeated call keeps the installed OrvikStyle and renews just the palettes and fonts.
    // setStyle() takes ownership of the new style.
    if (!qobject_cast<OrvikStyle*>(QApplication::style()))
        QApplication::setStyle(theme.createStyle());
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    // QToolTip holds a palette and font of its own, so it is set separately.
    QToolTip::setPalette(theme.palette);
    QToolTip::setFont(fontFor(TextRole::caption));
}

void ensureOrvikTheme() {
    static bool applied = false;
    // The flag stays false while there is no application object, so a call made too early does not
    // use up the single run.
    if (applied || !QCoreApplication::instance())
        return;
    applied = true;
    applyOrvikTheme();
}

} // namespace orvik
