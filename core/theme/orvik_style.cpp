/*
 * Paints and measures standard Qt widgets in one theme, and passes whatever it doesn't handle to a
 * wrapped Fusion style. polish prepares a widget before it is first shown; later Qt asks for sizes
 * and rectangles and calls the draw methods, which take the widget's state from the style option.
 * Measuring and painting are matched by hand, so menu paddings, progress bar rectangles and the
 * scroll thumb must be changed on both sides. The class keeps no state, but its rounded panels and
 * scroll thumb share the shape cache.
 */
#include "core/theme/orvik_style.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/shape_cache.h"
#include "core/theme/text_styles.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

namespace orvik {
namespace {
using namespace OvColor;
using namespace OvMetrics;

// The tooltip widget is a private Qt class with no public header, so it is recognised by class
// name. Null gives false.
bool isTooltip(const QWidget* w) { return w && w->inherits("QTipLabel"); }

void roundedPanel(QPainter* p, const QRectF& r, double radius, QRgb fill, QRgb border, double borderWidth = 1) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const double inset = borderWidth / 2;
    QRectF box = r.adjusted(inset, inset, -inset, -inset);
    drawRoundedBox(*p, box, radius, c(fill), border ? QPen(c(border), borderWidth) : QPen(Qt::NoPen));
    p->restore();
}
} // namespace

OrvikStyle::OrvikStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("orvik"));
}

void OrvikStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Rounded popups need a see-through window behind their corners.
    if (qobject_cast<QMenu*>(widget) || isTooltip(widget)) {
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->setWindowFlag(Qt::FramelessWindowHint);
        widget->setWindowFlag(Qt::NoDropShadowWindowHint);
    }
    if (isTooltip(widget)) {
        widget->setFont(fontFor(TextRole::caption));
        widget->setContentsMargins(6, 4, 6, 4);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The line edit insets its text by the frame width itself, so that part is taken off to
        // keep the total at the input padding. pixelMetric returns 2 here, which makes the side
        // margins inputPaddingH - 2.
        const int frame = pixelMetric(PM_DefaultFrameWidth, nullptr, widget);
        edit->setTextMargins(inputPaddingH - frame, inputPaddingV - frame, inputPaddingH - frame,
                             inputPaddingV - frame);
        edit->setFont(fontFor(TextRole::body));
        edit->setAttribute(Qt::WA_Hover);
    }
    // drawComplexControl paints only the thumb, so the bar must not claim to cover its whole area,
    // or stale pixels could show around the thumb.
    if (qobject_cast<QScrollBar*>(widget))
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void OrvikStyle::unpolish(QWidget* widget) {
    // Zero is a line edit's default; otherwise the next style would add its own frame to this
    // padding.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setTextMargins(0, 0, 0, 0);
    QProxyStyle::unpolish(widget);
}

int OrvikStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_ToolTip_WakeUpDelay: return tooltipDelayMs;
    case SH_ScrollBar_Transient: return 0;
    case SH_ScrollBar_ContextMenu: return 0;
    case SH_Menu_Scrollable: return 1;
    case SH_LineEdit_PasswordCharacter: return 0x2022;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int OrvikStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: return scrollbarThickness;
    // Lower limit for the thumb length in subControlRect, so that long content still leaves
    // something to grab.
    case PM_ScrollBarSliderMin: return 32;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return 18;
    case PM_SmallIconSize: return iconSize;
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin: return 6;
    case PM_MenuVMargin: return 6;
    case PM_ToolTipLabelFrameWidth: return 1;
    // Only line edits get a fixed frame, the one polish subtracts from the text margins. For a
    // null or other widget Fusion decides.
    case PM_DefaultFrameWidth:
        if (qobject_cast<const QLineEdit*>(widget))
            return 2;
        break;
    default: break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void OrvikStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                               const QWidget* widget) const {
    switch (element) {
    case PE_PanelTipLabel:
        // Source mode replaces pixels, so this clears the window to transparent; under SourceOver
        // a transparent fill would change nothing. SourceOver must be back before the panel is
        // drawn, both to blend it and because drawRoundedBox uses its cache only in that mode.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(option->rect, Qt::transparent);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        roundedPanel(p, option->rect, tooltipRadius, panel, outline);
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        // The panel already includes the border, so PE_FrameMenu paints nothing; the outline is
        // translucent and a second pass would make it stronger.
        if (element == PE_PanelMenu) {
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->fillRect(option->rect, Qt::transparent);
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            roundedPanel(p, option->rect, menuRadius, panel, outline);
        }
        return;
    case PE_PanelLineEdit: {
        const bool focused = option->state & State_HasFocus;
        roundedPanel(p, option->rect, inputRadius, inputFill, focused ? secondary : outline,
                     focused ? inputFocusBorder : 1.0);
        return;
    }
    case PE_FrameLineEdit: return;
    case PE_FrameFocusRect: return;
    case PE_IndicatorCheckBox: {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        const bool on = option->state & State_On;
        const bool enabled = option->state & State_Enabled;
        p->setOpacity(enabled ? 1.0 : buttonDisabledOpacity);
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(c(primary));
        } else {
            p->setPen(QPen(c(checkBorder), checkBorderWidth));
            p->setBrush(Qt::NoBrush);
        }
        // An unchecked box is stroked and needs the half-width inset to stay inside; a checked one
        // is only filled and uses the full box.
        const double inset = on ? 0 : checkBorderWidth / 2;
        p->drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), checkRadius, checkRadius);
        if (on) {
            QPen pen(c(white), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p->setPen(pen);
            // Both axes use fractions of the width, so the indicator must stay square. At 18
            // pixels the box is 16 wide at 1,1, and the tick runs from about 4.8,9.3 through
            // 7.7,12.2 to 13.3,6.1.
            QPainterPath tick;
            const double w = box.width();
            tick.moveTo(box.left() + 0.24 * w, box.top() + 0.52 * w);
            tick.lineTo(box.left() + 0.42 * w, box.top() + 0.70 * w);
            tick.lineTo(box.left() + 0.77 * w, box.top() + 0.32 * w);
            p->setBrush(Qt::NoBrush);
            p->drawPath(tick);
        }
        p->restore();
        return;
    }
    case PE_IndicatorRadioButton: {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool on = option->state & State_On;
        p->setOpacity(option->state & State_Enabled ? 1.0 : buttonDisabledOpacity);
        const QRectF box = QRectF(option->rect).adjusted(2, 2, -2, -2);
        p->setPen(QPen(c(on ? primary : iconMuted), 2));
        p->setBrush(Qt::NoBrush);
        // The 2 pixel ring is centred 1 pixel inside the box, so its outer edge meets the box. An
        // 18 pixel indicator gives a 14 pixel box, a ring 10 wide inside and a dot 7 wide.
        p->drawEllipse(box.adjusted(1, 1, -1, -1));
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(c(primary));
            const double r = box.width() * 0.25;
            p->drawEllipse(box.center(), r, r);
        }
        p->restore();
        return;
    }
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, p, widget);
}

void OrvikStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                             const QWidget* widget) const {
    switch (element) {
    case CE_ProgressBarGroove: {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(c(track));
        p->drawRoundedRect(option->rect, progressRadius, progressRadius);
        p->restore();
        return;
    }
    case CE_ProgressBarContents: {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        if (!bar)
            return;
        // Converted to double before subtracting, so extreme limits can't overflow an int. A range
        // of 0 to 200 at 50 gives 0.25, a quarter of the width. Equal limits give 0 instead of a
        // division by zero, and the clamp catches progress outside the range.
        const double span = double(bar->maximum) - bar->minimum;
        const double fraction = span > 0 ? (double(bar->progress) - bar->minimum) / span : 0;
        QRectF fill = option->rect;
        fill.setWidth(fill.width() * std::clamp(fraction, 0.0, 1.0));
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(c(primary));
        p->drawRoundedRect(fill, progressRadius, progressRadius);
        p->restore();
        return;
    }
    case CE_ProgressBarLabel: return;
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            break;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            // sizeFromContents makes this row 9 pixels high, so the line has four pixels above and
            // four below.
            const int y = option->rect.center().y();
            p->fillRect(QRect(option->rect.left() + 8, y, option->rect.width() - 16, 1), c(hairline));
            p->restore();
            return;
        }
        const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
        if (selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(c(hairline));
            p->drawRoundedRect(QRectF(option->rect).adjusted(2, 1, -2, -1), 10, 10);
        }
        p->setPen(c((item->state & State_Enabled) ? onSurface : textFaint));
        p->setFont(fontFor(TextRole::body));
        QString text = item->text;
        QString shortcut;
        // Label and shortcut arrive in one string with a tab between them: "Copy", tab, "Ctrl+C"
        // becomes Copy on the left and Ctrl+C on the right. Without a tab the whole text is the
        // label.
        const int tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            shortcut = text.mid(tab + 1);
            text = text.left(tab);
        }
        // The 14 pixels on each side are the 28 that sizeFromContents adds; change them together.
        const QRect textRect = option->rect.adjusted(14, 0, -14, 0);
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text);
        if (!shortcut.isEmpty()) {
            p->setPen(c(textMuted));
            p->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, shortcut);
        }
        p->restore();
        return;
    }
    case CE_MenuEmptyArea:
    case CE_MenuScroller: return;
    default: break;
    }
    QProxyStyle::drawControl(element, option, p, widget);
}

QSize OrvikStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    if (type == CT_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator)
            return QSize(size.width(), 9);
        const QFontMetrics fm(fontFor(TextRole::body));
        // The tab is measured as four spaces, which reserves a gap between the label and the
        // right-aligned shortcut.
        const int textWidth = item ? fm.horizontalAdvance(QString(item->text).replace(QLatin1Char('\t'), QStringLiteral("    "))) : size.width();
        return QSize(textWidth + 28, 36);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect OrvikStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    switch (element) {
    // Groove and contents share the full rectangle, so the filled part starts exactly at the
    // groove's edge.
    case SE_ProgressBarGroove:
    case SE_ProgressBarContents: return option->rect;
    case SE_ProgressBarLabel: return {};
    default: return QProxyStyle::subElementRect(element, option, widget);
    }
}

// Divides the bar into a page area, the thumb and another page area; drawComplexControl and Qt's
// mouse handling both rely on it. For a vertical bar 200 long with range 0 to 300, page step 100
// and position 150, the thumb is 100 * 200 / 400 = 50 long and starts halfway along the other 150,
// at 75. The page areas cover 0 to 74 and 125 to 199.
QRect OrvikStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                 const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar)
            return {};
        // No arrow buttons: the groove is the whole bar.
        const QRect r = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int length = horizontal ? r.width() : r.height();
        const int range = bar->maximum - bar->minimum;
        int sliderLength = length;
        if (range > 0) {
            // The product is taken in 64 bits so that a large page step can't overflow. Page step
            // 10 with range 990 on 200 pixels gives 2, which the clamp raises to 32.
            sliderLength = int(qint64(bar->pageStep) * length / (qint64(range) + bar->pageStep));
            sliderLength = std::clamp(sliderLength, pixelMetric(PM_ScrollBarSliderMin, option, widget), length);
        }
        // The travel is the length the thumb leaves free, so the maximum puts it flush with the
        // end even after its length was raised.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - sliderLength, bar->upsideDown);
        const QRect slider = horizontal ? QRect(r.left() + start, r.top(), sliderLength, r.height())
                                        : QRect(r.left(), r.top() + start, r.width(), sliderLength);
        switch (sub) {
        case SC_ScrollBarGroove: return r;
        case SC_ScrollBarSlider: return slider;
        case SC_ScrollBarSubPage:
            return horizontal ? QRect(r.left(), r.top(), start, r.height())
                              : QRect(r.left(), r.top(), r.width(), start);
        case SC_ScrollBarAddPage:
            return horizontal ? QRect(slider.right() + 1, r.top(), r.right() - slider.right(), r.height())
                              : QRect(r.left(), slider.bottom() + 1, r.width(), r.bottom() - slider.bottom());
        default: return {};
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void OrvikStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                                    const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Half the shorter side already gives fully round ends, so the radius stops there: a thumb
        // 8 pixels wide gets at most 4.
        const double radius = std::min<double>(scrollbarRadius, std::min(slider.width(), slider.height()) / 2.0);
        drawRoundedBox(*p, slider, radius, c(scrollThumb));
        p->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, p, widget);
}

} // namespace orvik
