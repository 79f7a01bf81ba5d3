/*
 * Turns a text role into a family, size, weight, spacing and colour, and turns such a style into a
 * QFont. textStyle is the single table of these values; font passes four of its fields to ovFont,
 * which applies the same rendering settings to every font. The colour is not part of the QFont, so
 * painting code has to set it separately.
 */
#include "core/theme/text_styles.h"

#include "core/theme/fonts.h"
#include "core/theme/palette.h"

namespace orvik {

QFont ovFont(const QString& family, double pixelSize, int weight, double letterSpacing) {
    QFont font(family);
    // QFont takes whole pixels only, so a size of 12.5 becomes 13.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QFont TextStyle::font() const { return ovFont(family, size, weight, letterSpacing); }

TextStyle textStyle(TextRole role) {
    const QString text = OvFonts::text();
    const QString display = OvFonts::display();
    const QColor on = OvColor::c(OvColor::onSurface);
    const QColor muted = OvColor::c(OvColor::textMuted);
    const QColor faint = OvColor::c(OvColor::textFaint);
    switch (role) {
    case TextRole::display: return {display, 32, 40, 500, -0.32, on};
    case TextRole::displayPhone: return {display, 26, 32, 500, 0, on};
    case TextRole::headline: return {display, 22, 30, 500, 0, on};
    // The roles that use a figures family also set the last field to true; the others leave it
    // out.
    case TextRole::figure: return {OvFonts::displayFigures(), 22, 32, 500, 0, on, true};
    case TextRole::figurePhone: return {OvFonts::displayFigures(), 18, 26, 500, 0, on, true};
    case TextRole::title: return {display, 18, 26, 500, 0, on};
    case TextRole::lead: return {text, 17, 26, 400, 0, on};
    case TextRole::body: return {text, 15, 22, 400, 0, on};
    case TextRole::bodyStrong: return {text, 15, 22, 600, 0, on};
    case TextRole::caption: return {text, 13, 18, 400, 0, muted};
    case TextRole::captionFigures: return {OvFonts::textFigures(), 13, 18, 400, 0, muted, true};
    case TextRole::small: return {text, 12, 16, 400, 0, faint};
    case TextRole::mono: return {OvFonts::mono(), 12, 20, 400, 0, muted};
    }
    // Reached only by a value outside the listed roles, which gets the body style. With no default
    // label, compilers can warn when a new role lacks a case.
    return {text, 15, 22, 400, 0, on};
}

} // namespace orvik
