/*
 * Draws the brand name and an optional suffix side by side on one baseline, the brand in weight
 * 600 and the suffix in 300. The size hint and the painting measure with the same two fonts, so
 * the suffix starts where the brand ends.
 */
#include "core/ui/orvik_wordmark.h"

#include "core/theme/fonts.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/text_styles.h"

#include <QPainter>

#include <cmath>

namespace orvik {

namespace {
QFont strong() { return ovFont(OvFonts::display(), OvMetrics::wordmarkSize, 600, OvMetrics::wordmarkLetterSpacing); }
QFont light() { return ovFont(OvFonts::display(), OvMetrics::wordmarkSize, 300, OvMetrics::wordmarkLetterSpacing); }
const QString brand = QStringLiteral("ORVIK");
} // namespace

OrvikWordmark::OrvikWordmark(const QString& suffix, QWidget* parent) : QWidget(parent), _suffix(suffix) {
    setObjectName(QStringLiteral("orvikWordmark"));
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString OrvikWordmark::text() const { return _suffix.isEmpty() ? brand : brand + QLatin1Char(' ') + _suffix; }

QSize OrvikWordmark::sizeHint() const {
    const double w = QFontMetricsF(strong()).horizontalAdvance(brand) +
                     QFontMetricsF(light()).horizontalAdvance(QLatin1Char(' ') + _suffix);
    // Line height 1.0: the box is exactly the font size tall.
    return QSize(static_cast<int>(std::ceil(w)), OvMetrics::wordmarkSize);
}

void OrvikWordmark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(OvColor::c(OvColor::onSurface));
    const QFontMetricsF fm(strong());
    // Centres the capitals, not the whole line, in the widget's height: at height 13 with a cap
    // height of 9 the baseline is (13 + 9) / 2 = 11, leaving 2 above and 2 below.
    const double baseline = (height() + fm.capHeight()) / 2;
    p.setFont(strong());
    p.drawText(QPointF(0, baseline), brand);
    if (_suffix.isEmpty())
        return;
    p.setFont(light());
    p.drawText(QPointF(fm.horizontalAdvance(brand), baseline), QLatin1Char(' ') + _suffix);
}

} // namespace orvik
