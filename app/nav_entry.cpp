/*
 * Draws one navigation entry, handles its keys and hover, and describes it to assistive
 * technology. The selection flag changes at once, while a highlight value between 0 and 1 can
 * follow by animation; painting takes colours and box opacity from that value and keeps the icon
 * and the side label's layout in caches. Activation only asks the hub's navigation state to open
 * the tab; the selected look arrives separately, through setSelected().
 */
#include "app/nav_entry.h"

#include "app/nav_bar.h"
#include "app/nav_icons.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/shape_cache.h"
#include "core/theme/text_styles.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>
#include <QVariantAnimation>

namespace orvik {
namespace {

// Linear in each channel, alpha included: t = 0 gives a, t = 1 gives b, and a channel going from
// 0.2 to 0.6 is 0.3 at t = 0.25. Callers keep t within 0 to 1.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The kit's control interface plus the selected state of a tab: screen readers tell the
// shown tab by it.
class NavEntryAccessible : public QAccessibleWidget {
public:
    explicit NavEntryAccessible(NavEntry* entry) : QAccessibleWidget(entry, entry->accessibleRole()) {}
    NavEntry* entry() const { return static_cast<NavEntry*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return entry()->label();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = entry()->isSelected();
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Queued, as the kit's controls: the caller never waits for the new page.
        NavEntry* target = entry();
        // The entry is also the call's context object: if a sync deletes it before the queued call
        // runs, Qt drops the call.
        QMetaObject::invokeMethod(target, [target] { target->activate(); }, Qt::QueuedConnection);
    }
};

QAccessibleInterface* shellAccessibleFactory(const QString&, QObject* object) {
    if (auto* entry = qobject_cast<NavEntry*>(object))
        return new NavEntryAccessible(entry);
    if (auto* w = qobject_cast<QWidget*>(object)) {
        // The navigation and the page area announce themselves by their role property.
        const QVariant role = w->property("orvikAccessibleRole");
        if (role.isValid())
            return new QAccessibleWidget(w, static_cast<QAccessible::Role>(role.toInt()));
    }
    // Null passes the object on to the factories installed earlier, so other widgets keep their
    // usual interface.
    return nullptr;
}

} // namespace

void installShellAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // After the kit's factory: the newest factory is asked first, so entries get theirs.
    installOvAccessibility();
    QAccessible::installFactory(shellAccessibleFactory);
}

NavEntry::NavEntry(HubTab tab, Style style, std::function<QString()> label, QWidget* parent)
    : OvControl(parent), _tab(tab), _style(style), _label(std::move(label)) {
    installShellAccessibility();
    setObjectName(QStringLiteral("nav-") + hubTabKey(tab));
    setCursor(Qt::PointingHandCursor);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(OvMetrics::navHighlightMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _highlight = v.toDouble();
        update();
    });
}

QAccessible::Role NavEntry::accessibleRole() const {
    return _style == Style::side ? QAccessible::PageTab : QAccessible::Button;
}

QSize NavEntry::sizeHint() const {
    if (_style == Style::side)
        return QSize(OvMetrics::sideNavWidth - 2 * OvMetrics::sideNavPaddingH, OvMetrics::navEntryHeight);
    return QSize(OvMetrics::bottomNavEntryWidth, OvMetrics::bottomNavHeight);
}

void NavEntry::setSelected(bool selected, bool animate) {
    // Repeating the current state leaves a running fade alone, so a sync in mid-fade causes no
    // jump. The one repeat that gets through is an unanimated call during a fade: it stops the
    // fade and puts the highlight at its end value.
    if (_selected == selected && (animate || _animation->state() != QAbstractAnimation::Running))
        return;
    const bool changed = _selected != selected;
    _selected = selected;
    _animation->stop();
    const double target = selected ? 1.0 : 0.0;
    if (animate && isVisible()) {
        // Starts from the value on screen: an entry deselected when its highlight is at 0.4 fades
        // from 0.4 to 0 instead of flashing to 1 first.
        _animation->setStartValue(_highlight);
        _animation->setEndValue(target);
        _animation->start();
    } else {
        _highlight = target;
        update();
    }
    if (changed)
        notifyAccessible(QAccessible::StateChanged);
    if (changed && QAccessible::isActive()) {
        QAccessible::State s;
        // The state in this event names what changed, not its new value, so it is true for a
        // deselection too. Listeners read the value through state(), which is why _selected is set
        // beforehand.
        s.selected = true;
        QAccessibleStateChangeEvent e(this, s);
        QAccessible::updateAccessibility(&e);
    }
}

void NavEntry::setDot(bool shown) {
    if (_dot == shown)
        return;
    _dot = shown;
    update();
}

void NavEntry::activate() { HubNav::instance().open(_tab); }

void NavEntry::keyPressEvent(QKeyEvent* event) {
    // The arrows along the navigation move the focus between its entries, as in a tab list.
    const bool side = _style == Style::side;
    const int key = event->key();
    const int step = key == (side ? Qt::Key_Down : Qt::Key_Right) ? 1 : key == (side ? Qt::Key_Up : Qt::Key_Left) ? -1 : 0;
    auto* bar = qobject_cast<NavBar*>(parentWidget());
    if (step == 0 || !bar || event->modifiers() != Qt::NoModifier) {
        OvControl::keyPressEvent(event);
        return;
    }
    const auto entries = bar->entries();
    const auto it = std::find(entries.begin(), entries.end(), this);
    if (it != entries.end()) {
        const int n = static_cast<int>(entries.size());
        const int at = static_cast<int>(it - entries.begin());
        // Wraps at both ends. Adding n keeps the left side of % from going negative: with five
        // entries, stepping back from the first gives (0 - 1 + 5) % 5 = 4. Only the focus moves;
        // the selection stays.
        entries[static_cast<size_t>((at + step + n) % n)]->setFocus(Qt::TabFocusReason);
    }
    event->accept();
}

void NavEntry::enterEvent(QEnterEvent* event) {
    _hover = true;
    update();
    OvControl::enterEvent(event);
}

void NavEntry::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    OvControl::leaveEvent(event);
}

void NavEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = _highlight;
    const QColor icon = mix(OvColor::c(OvColor::iconMuted), OvColor::c(OvColor::secondary), h);
    // Hover lifts the label to 0.6 of the way but never dims it: at a highlight of 0.3 a hovered
    // label uses 0.6, at 0.8 it stays at 0.8. The icon ignores hover.
    const QColor label = mix(OvColor::c(OvColor::textMuted), OvColor::c(OvColor::onSurface), std::max(h, _hover ? 0.6 : 0.0));
    if (_style == Style::side)
        _paintSide(p, icon, label);
    else
        _paintBottom(p, icon, label);
}

void NavEntry::_paintSide(QPainter& p, const QColor& iconColor, const QColor& labelColor) {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = OvMetrics::navEntryRadius;
    // The hover box stays at full strength beneath the selected box while that one fades in, and
    // is left out once the highlight reaches 1.
    if (_hover && _highlight < 1)
        _paintBox(p, box, false);
    if (_highlight > 0) {
        p.setOpacity(_highlight);
        _paintBox(p, box, true);
        p.setOpacity(1);
    }
    const double x = OvMetrics::navEntryPaddingH;
    const double iconTop = (height() - OvMetrics::navIcon) / 2.0;
    _paintIcon(p, QRectF(x, iconTop, OvMetrics::navIcon, OvMetrics::navIcon), iconColor);

    const double textLeft = x + OvMetrics::navIcon + OvMetrics::navIconGap;
    // Taken off the label's width, so a long label is elided before the dot instead of running
    // under it.
    const double dotRoom = _dot ? OvMetrics::dotSize + OvMetrics::navEntryPaddingH : 0;
    const QRectF textBox(textLeft, 0, width() - textLeft - OvMetrics::navEntryPaddingH - dotRoom, height());
    QFont f = fontFor(TextRole::body);
    f.setPixelSize(OvMetrics::navLabelSize);
    // The weight follows the flag, not the fade. The font is part of the label cache's key, so a
    // change of selection costs one new layout rather than one per frame.
    f.setWeight(_selected ? QFont::DemiBold : QFont::Medium);
    p.setFont(f);
    p.setPen(labelColor);
    // Where a one-line text centred in the box would sit: its line is ascent plus descent high.
    const double top = (textBox.height() - QFontMetricsF(f).height()) / 2;
    p.drawStaticText(QPointF(textBox.left(), textBox.top() + top), _labelText(f, label(), textBox.width()));

    if (_dot) {
        const double d = OvMetrics::dotSize;
        p.setPen(Qt::NoPen);
        p.setBrush(OvColor::c(OvColor::error));
        p.drawEllipse(QRectF(width() - OvMetrics::navEntryPaddingH - d, (height() - d) / 2.0, d, d));
    }
    paintFocusRing(p, box, r);
}

void NavEntry::_paintBox(QPainter& p, const QRectF& box, bool selected) {
    const double r = OvMetrics::navEntryRadius;
    const QColor fill = OvColor::c(selected ? OvColor::navSelectedFill : OvColor::navHoverFill);
    if (selected && _style == Style::side)
        drawRoundedBox(p, box, r, fill, QPen(OvColor::c(OvColor::navSelectedBorder), 1));
    else
        drawRoundedBox(p, box, r, fill);
}

void NavEntry::_paintIcon(QPainter& p, const QRectF& box, const QColor& color) {
    const QTransform t = p.deviceTransform();
    // The cached image fits only a shift with one equal, positive scale. Under rotation, shear,
    // mirroring or uneven scaling the icon is stroked directly.
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 0) {
        paintTabIcon(p, _tab, box, color);
        return;
    }
    // The mask is made at the icon's offset within a device pixel and drawn at a whole pixel:
    // the same coverage as stroking the outlines in place.
    const qreal scale = t.m11();
    const QPointF origin = t.map(box.topLeft());
    const QPoint whole(qFloor(origin.x()), qFloor(origin.y()));
    // For an origin of 10.3 the whole pixel is 10 and the offset is qRound(4.8) = 5 sixteenths. A
    // fraction such as 0.98 rounds up to 16, a full pixel; the extra 1 in the mask's size leaves
    // room for that.
    const QPoint sub(qRound((origin.x() - whole.x()) * 16), qRound((origin.y() - whole.y()) * 16));
    const QSize boxKey(qRound(box.width() * 16), qRound(box.height() * 16));
    constexpr int margin = 2;
    IconCache& c = _icon;
    if (c.mask.isNull() || c.boxKey != boxKey || c.subpixel != sub || c.scale != scale) {
        c.mask = QImage(qCeil(box.width() * scale) + 2 * margin + 1, qCeil(box.height() * scale) + 2 * margin + 1,
                        QImage::Format_ARGB32_Premultiplied);
        c.mask.fill(Qt::transparent);
        QPainter q(&c.mask);
        q.setRenderHint(QPainter::Antialiasing);
        q.translate(margin + sub.x() / 16.0, margin + sub.y() / 16.0);
        q.scale(scale, scale);
        paintTabIcon(q, _tab, QRectF(QPointF(0, 0), box.size()), Qt::white);
        q.end();
        // The tinted image was cut from the old mask, so it must be made again even if the colour
        // is the same.
        c.colored = QImage();
        c.boxKey = boxKey;
        c.subpixel = sub;
        c.scale = scale;
    }
    // A fade changes the colour from frame to frame; then only this step repeats, while the mask
    // stays.
    if (c.colored.isNull() || c.color != color) {
        c.colored = QImage(c.mask.size(), QImage::Format_ARGB32_Premultiplied);
        c.colored.fill(color);
        QPainter q(&c.colored);
        // DestinationIn keeps the flat colour in proportion to the mask's alpha, which gives a
        // tinted icon with the same soft edges.
        q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        q.drawImage(0, 0, c.mask);
        q.end();
        // With the ratio equal to the scale, one image pixel covers one device pixel and drawing
        // does not resample. It is set after painting, because the painter above works in raw
        // pixels.
        c.colored.setDevicePixelRatio(scale);
        c.color = color;
    }
    // The whole device pixel, less the margin, is mapped back to logical coordinates because p
    // applies its transform again.
    p.drawImage(t.inverted().map(QPointF(whole - QPoint(margin, margin))), c.colored);
}

const QStaticText& NavEntry::_labelText(const QFont& font, const QString& text, double width) {
    // The null characters keep the parts apart: without them the label Tab1 at width 20 and the
    // label Tab at width 120 would both begin the key with Tab120.
    const QString key = text + QChar(0) + QString::number(width) + QChar(0) + font.key();
    if (key != _textKey) {
        _textKey = key;
        _text = QStaticText(QFontMetrics(font).elidedText(text, Qt::ElideRight, static_cast<int>(width)));
        // Otherwise the format is detected from the content, and a label containing markup could
        // be laid out as rich text.
        _text.setTextFormat(Qt::PlainText);
        _text.prepare(QTransform(), font);
    }
    return _text;
}

void NavEntry::_paintBottom(QPainter& p, const QColor& iconColor, const QColor& labelColor) {
    const QRectF box = QRectF(rect()).adjusted(4.5, 6.5, -4.5, -6.5);
    const double r = OvMetrics::navEntryRadius;
    if (_highlight > 0) {
        p.setOpacity(_highlight);
        _paintBox(p, box, true);
        p.setOpacity(1);
    }
    const double s = OvMetrics::bottomNavIcon;
    _paintIcon(p, QRectF((width() - s) / 2.0, OvMetrics::bottomNavIconTop, s, s), iconColor);

    QFont f = fontFor(TextRole::small);
    f.setPixelSize(OvMetrics::bottomNavLabelSize);
    f.setWeight(_selected ? QFont::DemiBold : QFont::Medium);
    p.setFont(f);
    const QFontMetricsF fm(f);
    const double top = OvMetrics::bottomNavIconTop + s + OvMetrics::bottomNavLabelGap;
    const QRectF textBox(2, top, width() - 4, fm.height());
    const QString text = label();
    if (fm.horizontalAdvance(text) <= textBox.width()) {
        p.setPen(labelColor);
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    } else {
        // Too long for the entry: one line that fades out at the right edge.
        QLinearGradient fade(textBox.right() - OvMetrics::bottomNavLabelFade, 0, textBox.right(), 0);
        // The same colour at alpha 0, so only the opacity falls along the fade.
        QColor clear = labelColor;
        clear.setAlpha(0);
        fade.setColorAt(0, labelColor);
        fade.setColorAt(1, clear);
        p.setPen(QPen(QBrush(fade), 1));
        p.save();
        p.setClipRect(textBox);
        // Left-aligned, so the start of the label stays readable and the cut falls under the fade;
        // the clip removes what runs past the box.
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        p.restore();
    }
    paintFocusRing(p, box, r);
}

} // namespace orvik
