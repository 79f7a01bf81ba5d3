/*
 * Draws a line of text above a progress bar and tells screen readers when either changes.
 * `setProgress` stores the values, hands the fraction to the child bar and repaints the text; the
 * height is fixed, and a resize only stretches the bar along the bottom edge.
 */
#include "features/programs/progress_view.h"

#include "core/theme/metrics.h"
#include "core/theme/text_styles.h"
#include "core/ui/ov_progress_bar.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvik {

using namespace OvMetrics;

namespace {
// Rounded up so the line is not clipped: 15.4 becomes 16.
int textHeight() { return int(std::ceil(textStyle(TextRole::captionFigures).lineHeight)); }
} // namespace

ProgressView::ProgressView(QWidget* parent) : QWidget(parent), _bar(new OvProgressBar(std::nullopt, this)) {
    installAppsAccessibility();
    setObjectName(QStringLiteral("progressView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(fontFor(TextRole::captionFigures));
    setFixedHeight(textHeight() + progressTextGap + progressHeight);
}

QSize ProgressView::sizeHint() const { return QSize(programStatusWidth, textHeight() + progressTextGap + progressHeight); }

QSize ProgressView::minimumSizeHint() const { return QSize(80, sizeHint().height()); }

void ProgressView::setProgress(const QString& text, std::optional<double> fraction) {
    if (text == _text && fraction == _fraction)
        return;
    // Compared before `_text` is overwritten, or the change of name would go unnoticed.
    const bool named = text != _text;
    _text = text;
    _fraction = fraction;
    if (_bar->value() != fraction)
        _bar->setValue(fraction);
    // Only the text line needs repainting; the bar is a widget of its own.
    update(QRect(0, 0, width(), textHeight()));
    if (QAccessible::isActive()) {
        if (named) {
            QAccessibleEvent e(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&e);
        }
        // Announced in percent: 0.42 becomes 42, and an unknown fraction 0.
        QAccessibleValueChangeEvent e(this, fraction ? std::round(*fraction * 100) : 0.0);
        QAccessible::updateAccessibility(&e);
    }
}

void ProgressView::resizeEvent(QResizeEvent*) {
    _bar->setGeometry(0, height() - progressHeight, width(), progressHeight);
}

void ProgressView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TextStyle style = textStyle(TextRole::captionFigures);
    p.setPen(style.color);
    p.setFont(font());
    const QRectF line(0, 0, width(), textHeight());
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font()).elidedText(_text, Qt::ElideRight, line.width()));
}

} // namespace orvik
