/*
 * Shows a message in a tinted, rounded box with an icon in front and an optional button behind.
 * The tone is turned into a colour by toneColor(), which the icon, the fill and the border share,
 * so they always match. The message text keeps its own colour whatever the tone.
 */
#include "core/ui/ov_notice.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/shape_cache.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_icons.h"
#include "core/ui/ov_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvik {

using namespace OvMetrics;

QColor toneColor(OvBadgeTone tone) {
    switch (tone) {
    case OvBadgeTone::neutral: return OvColor::c(OvColor::textMuted);
    case OvBadgeTone::accent: return OvColor::c(OvColor::secondary);
    case OvBadgeTone::ok: return OvColor::c(OvColor::ok);
    case OvBadgeTone::warn: return OvColor::c(OvColor::warn);
    case OvBadgeTone::danger: return OvColor::c(OvColor::error);
    }
    // Reached only by a value outside the listed tones, which is then treated as neutral.
    return OvColor::c(OvColor::textMuted);
}

namespace {
class NoticeIcon : public QWidget {
public:
    NoticeIcon(OvBadgeTone tone, QWidget* parent) : QWidget(parent), _tone(tone) { setFixedSize(noticeIcon, noticeIcon); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintOvIcon(p, OvIcon::errorOutline, QRectF(rect()), toneColor(_tone));
    }

private:
    OvBadgeTone _tone;
};
} // namespace

OvNotice::OvNotice(const QString& message, OvBadgeTone tone, OvButton* action, QWidget* parent)
    : QWidget(parent), _tone(tone), _action(action) {
    setObjectName(QStringLiteral("ovNotice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(noticePadding, noticePadding, noticePadding, noticePadding);
    row->setSpacing(noticeGap);
    // Aligned to the top, so the icon stays beside the first line when the message wraps.
    row->addWidget(new NoticeIcon(tone, this), 0, Qt::AlignTop);
    auto* text = new OvText(message, TextRole::caption, this);
    text->setObjectName(QStringLiteral("noticeMessage"));
    text->setColor(OvColor::c(OvColor::noticeText));
    // The stretch gives the text all width that the icon and button leave over.
    row->addWidget(text, 1, Qt::AlignTop);
    if (action) {
        action->setParent(this);
        row->addWidget(action, 0, Qt::AlignTop);
    }
}

void OvNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = toneColor(_tone), border = toneColor(_tone);
    fill.setAlphaF(static_cast<float>(noticeFillAlpha));
    border.setAlphaF(static_cast<float>(noticeBorderAlpha));
    // A 1-wide pen is centred on its path, so half a pixel of inset keeps it inside: in a width of
    // 100 the path runs from 0.5 to 99.5 and the left line covers exactly 0 to 1.
    drawRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), noticeRadius, fill, QPen(border, 1));
}

} // namespace orvik
