/*
 * Checks the application's look from the fonts upwards: the embedded families and weights, the
 * text roles built on them, the palette, and what OrvikStyle reports and paints. Values are
 * compared with the OvColor constants or with literal numbers, so a change to the design has to be
 * made here too. The fonts, the locale, and the application's style and font belong to the whole
 * process, so what one test loads or applies is still there for later ones in the same run.
 */
#include "core/l10n/app_settings.h"
#include "core/theme/fonts.h"
#include "core/theme/metrics.h"
#include "core/theme/orvik_style.h"
#include "core/theme/palette.h"
#include "core/theme/text_styles.h"
#include "core/theme/theme.h"
#include "tests/support/temp_data_dir.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QStyleOption>

#include <gtest/gtest.h>

namespace orvik {
namespace {

TEST(OvFonts, EmbeddedFamiliesLoadWithLatinAndCyrillic) {
    // The result is the total number registered, not the number added by this call, so it stays 8
    // when load() is repeated.
    EXPECT_EQ(OvFonts::load(), 8);
    EXPECT_EQ(OvFonts::load(), 8) << "a second load registers nothing new";
    for (const char* family : {OvFonts::textFamily, OvFonts::displayFamily, OvFonts::monoFamily}) {
        SCOPED_TRACE(family);
        ASSERT_TRUE(OvFonts::available(QLatin1String(family)));
        const auto systems = QFontDatabase::writingSystems(QLatin1String(family));
        EXPECT_TRUE(systems.contains(QFontDatabase::Latin));
        EXPECT_TRUE(systems.contains(QFontDatabase::Cyrillic));
    }
    EXPECT_EQ(OvFonts::text(), QStringLiteral("Golos Text"));
    EXPECT_EQ(OvFonts::display(), QStringLiteral("Unbounded"));
    EXPECT_EQ(OvFonts::mono(), QStringLiteral("Cascadia Mono"));
}

// Each weight the theme uses must come from its own file, not a synthesised bold.
TEST(OvFonts, EveryUsedWeightResolvesToItsOwnFace) {
    struct Case {
        const char* family;
        int weight;
    };
    OvFonts::load();
    const Case cases[] = {{"Golos Text", 400}, {"Golos Text", 600}, {"Unbounded", 300},
                          {"Unbounded", 500},  {"Unbounded", 600},  {"Cascadia Mono", 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.weight));
        const QFont font = ovFont(QLatin1String(c.family), 20, c.weight);
        // A QFont only holds what was asked for. QRawFont gives the face that the font database
        // picked, so its family and weight reveal a substitute or a missing file.
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid());
        EXPECT_EQ(raw.familyName().toStdString(), c.family);
        EXPECT_EQ(raw.weight(), c.weight);
        // A raw font has no fallback to other families, so the glyph must be in this very file.
        EXPECT_TRUE(raw.supportsCharacter(QChar(0x0416))) << "Ж";
        EXPECT_TRUE(raw.supportsCharacter(QChar('R')));
    }
}

TEST(TextStyles, RolesMatchTheTypeScale) {
    struct Case {
        TextRole role;
        const char* family;
        double size, line;
        int weight;
        QRgb color;
    };
    // The columns are family, size, line height, weight and colour. The two figure roles use
    // families of their own, with "Figures" in the name, while captionFigures otherwise matches
    // caption.
    const Case cases[] = {
        {TextRole::display, "Unbounded", 32, 40, 500, OvColor::onSurface},
        {TextRole::displayPhone, "Unbounded", 26, 32, 500, OvColor::onSurface},
        {TextRole::headline, "Unbounded", 22, 30, 500, OvColor::onSurface},
        {TextRole::figure, "Unbounded Figures", 22, 32, 500, OvColor::onSurface},
        {TextRole::title, "Unbounded", 18, 26, 500, OvColor::onSurface},
        {TextRole::lead, "Golos Text", 17, 26, 400, OvColor::onSurface},
        {TextRole::body, "Golos Text", 15, 22, 400, OvColor::onSurface},
        {TextRole::bodyStrong, "Golos Text", 15, 22, 600, OvColor::onSurface},
        {TextRole::caption, "Golos Text", 13, 18, 400, OvColor::textMuted},
        {TextRole::captionFigures, "Golos Text Figures", 13, 18, 400, OvColor::textMuted},
        {TextRole::small, "Golos Text", 12, 16, 400, OvColor::textFaint},
        {TextRole::mono, "Cascadia Mono", 12, 20, 400, OvColor::textMuted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.role));
        const TextStyle s = textStyle(c.role);
        EXPECT_EQ(s.family.toStdString(), c.family);
        EXPECT_EQ(s.size, c.size);
        EXPECT_EQ(s.lineHeight, c.line);
        EXPECT_EQ(s.weight, c.weight);
        EXPECT_EQ(s.color.rgba(), c.color);
        // QFont takes whole pixels, so the style's size, a double, is rounded for the font.
        EXPECT_EQ(s.font().pixelSize(), qRound(c.size));
    }
    // The spacing is one hundredth of the 32 pixel size, and negative, so letters sit closer.
    // QFont stores it in steps of 1/64, which is why the comparison allows one step.
    EXPECT_NEAR(textStyle(TextRole::display).font().letterSpacing(), -0.32, 1.0 / 64);
    // Figures line up: every digit of the figure role has one advance, unlike the display role.
    auto advances = [](TextRole role) {
        const QFontMetricsF fm(textStyle(role).font());
        // The set drops repeated widths, so its size is the number of different advances among the
        // ten digits: 1 means that columns of numbers line up.
        QSet<double> widths;
        for (char d = '0'; d <= '9'; ++d)
            widths.insert(fm.horizontalAdvance(QLatin1Char(d)));
        return widths.size();
    };
    EXPECT_EQ(advances(TextRole::figure), 1);
    EXPECT_GT(advances(TextRole::headline), 1);
}

TEST(Theme, PaletteAndDefaultsAreTheBrandOnes) {
    const OrvikTheme theme = buildOrvikTheme();
    EXPECT_EQ(theme.palette.color(QPalette::Window).rgba(), OvColor::surface);
    EXPECT_EQ(theme.palette.color(QPalette::WindowText).rgba(), OvColor::onSurface);
    // These numbers are alpha first, then red, green and blue. The highlight has alpha 0x55, a
    // third of full, so what lies beneath shows through; the tooltip's 0xF2 is about 95 percent.
    EXPECT_EQ(theme.palette.color(QPalette::Highlight).rgba(), 0x55C21E4Au);
    EXPECT_EQ(theme.palette.color(QPalette::ToolTipBase).rgba(), 0xF21A0008u);
    EXPECT_EQ(theme.palette.color(QPalette::PlaceholderText).rgba(), OvColor::textFaint);
    EXPECT_EQ(theme.palette.color(QPalette::Link).rgba(), OvColor::secondary);
    EXPECT_EQ(theme.font.family(), QStringLiteral("Golos Text"));
    EXPECT_EQ(theme.tooltipDelayMs, 400);
}

TEST(Theme, ALanguageSwitchRebuildsTheSameTheme) {
    // Stays in scope for the whole test, around both locale changes on the shared AppSettings
    // instance.
    test::TempDataDir dir;
    AppSettings::instance().setLocale(QStringLiteral("ru"));
    const OrvikTheme ru = buildOrvikTheme();
    AppSettings::instance().setLocale(QStringLiteral("en"));
    const OrvikTheme en = buildOrvikTheme();
    // The two themes are built under different locales, so equality shows that neither the palette
    // nor the font depends on the language.
    EXPECT_EQ(ru.palette, en.palette);
    EXPECT_EQ(ru.font, en.font);
}

TEST(Theme, AppliedStyleSetsTheComponentMetrics) {
    applyOrvikTheme();
    QStyle* style = QApplication::style();
    // The cast needs the application's style to be the OrvikStyle object itself, not a style
    // wrapped around it. ASSERT stops the test here, before the style is used.
    ASSERT_NE(qobject_cast<OrvikStyle*>(style), nullptr);
    // The same delay as the theme's tooltipDelayMs, now read the way Qt's widgets ask for it.
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarExtent), 6);
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Golos Text"));
    applyOrvikTheme();
    // Compares pointers, not settings: QApplication::setStyle() deletes the style it replaces, so
    // a new object would leave earlier pointers dangling.
    EXPECT_EQ(QApplication::style(), style) << "re-applying keeps the one style object";
}

// A checked check box is filled with primary; an unchecked one is not.
TEST(Theme, CheckBoxFillFollowsItsState) {
    // A style of its own, so the result does not depend on whether applyOrvikTheme() has run.
    OrvikStyle style;
    for (bool on : {true, false}) {
        QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent, so an alpha of 0 later means that nothing was painted there.
        image.fill(Qt::transparent);
        QPainter p(&image);
        QStyleOptionButton option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
        // No widget is passed, so the style has to take all it needs from the option.
        style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, nullptr);
        p.end();
        // A point in the lower left of the 18 by 18 box, inside its edge. It must be plain primary
        // when checked and untouched when not.
        const QColor corner = image.pixelColor(4, 13);
        if (on)
            EXPECT_EQ(corner.rgba(), OvColor::primary);
        else
            EXPECT_EQ(corner.alpha(), 0);
    }
}

} // namespace
} // namespace orvik
