/*
 * Implements a push button whose look follows from its handler, kind, busy flag and hover flag.
 * Setters change one of these and then call _restyle() or _resize(), which start animations from
 * the values now on screen; painting only reads the animated values. The glow is drawn by a
 * separate widget that lives in an ancestor and calls back into paintGlow(), so the button
 * repaints, moves and deletes it explicitly. Blurred glow images sit in the button and, behind
 * that, in a cache shared by all buttons.
 */
#include "core/ui/ov_button.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/shape_cache.h"
#include "core/theme/text_styles.h"
#include "core/ui/blur.h"
#include "core/ui/ov_spinner.h"
#include "core/ui/ov_text.h"

#include <QCache>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

// The primary button's glow spills outside the button, so it is painted by a helper
// widget on the nearest ancestor with room for it, stacked just above the branch that
// holds the button (later siblings, such as overlays, still cover it). The button's own
// shape is clipped out of the glow.
class OvGlowHalo : public QWidget {
public:
    // Space kept on each side of the button. haloRect() and paintEvent() must use the same value,
    // or the glow shifts away from the button.
    static constexpr int margin = 60;
    explicit OvGlowHalo(OvButton* button) : QWidget(nullptr), _button(button) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        follow();
    }

    // Recomputes host, geometry, visibility and stacking from scratch, so it can be called after
    // any change around the button.
    void follow() {
        if (!_button)
            return;
        QWidget* host = _button->parentWidget();
        if (!host) {
            hide();
            return;
        }
        // Climb while the glow would be cut by the host's bounds.
        QWidget* branch = _button;
        // The climb ends at a window even if the glow does not fit there; the window's edge then
        // cuts it.
        while (!host->isWindow() && host->parentWidget() &&
               !host->rect().contains(haloRect(host))) {
            branch = host;
            host = host->parentWidget();
        }
        // setParent() hides a widget, so this has to come before the setVisible() below. Skipping
        // it for an unchanged host avoids flicker and needless events.
        if (parentWidget() != host)
            setParent(host);
        watch(host);
        setGeometry(haloRect(host));
        // Asks whether the button would show if the host did, so the answer is right even before
        // the window opens.
        setVisible(_button->isVisibleTo(host));
        // Directly above the branch holding the button.
        const QObjectList& siblings = host->children();
        // children() lists siblings from bottom to top, so the first plain widget after the branch
        // is the one to slip under. When there is none, the halo belongs on top.
        const qsizetype at = siblings.indexOf(branch);
        QWidget* next = nullptr;
        for (qsizetype i = at + 1; at >= 0 && i < siblings.size(); ++i) {
            auto* w = qobject_cast<QWidget*>(siblings[i]);
            if (w && w != this && !w->isWindow()) {
                next = w;
                break;
            }
        }
        if (next)
            stackUnder(next);
        else
            raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!_button)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath body;
        body.addRoundedRect(QRectF(margin, margin, _button->width(), _button->height()), OvMetrics::buttonRadius,
                            OvMetrics::buttonRadius);
        p.setClipPath(outside.subtracted(body));
        p.translate(margin, margin);
        _button->paintGlow(p);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // The filter runs before the ancestor has handled the event, and follow() itself rewires
        // the filters, so the work is queued. A call still pending when the halo dies is dropped
        // with it.
        case QEvent::ParentChange: QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection); break;
        default: break;
        }
        return false;
    }

private:
    // A 120 × 40 button at (100, 80) in the host gives a 240 × 160 rectangle at (40, 20).
    QRect haloRect(QWidget* host) const {
        return QRect(_button->mapTo(host, QPoint(0, 0)), _button->size()).adjusted(-margin, -margin, margin, margin);
    }
    // Ancestors between the button and the host move the button without telling it.
    void watch(QWidget* host) {
        // Old filters go first so that a former ancestor no longer triggers follow(). The host is
        // left out because the halo is its child and moves along with it.
        for (QWidget* w : _watched)
            if (w)
                w->removeEventFilter(this);
        _watched.clear();
        for (QWidget* w = _button->parentWidget(); w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            _watched << w;
        }
    }

    QPointer<OvButton> _button;
    QList<QPointer<QWidget>> _watched;
};

OvButton::OvButton(const QString& label, Action onTap, OvButtonKind kind, bool busy, bool compact, QWidget* parent)
    : OvControl(parent), _label(label), _onTap(std::move(onTap)), _kind(kind), _busy(busy), _compact(compact) {
    setObjectName(QStringLiteral("ovButton"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(buttonAnimationMs);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _opacity = targetOpacity();
    _sizeAnimation = new QVariantAnimation(this);
    _sizeAnimation->setDuration(buttonAnimationMs);
    _sizeAnimation->setStartValue(0.0);
    _sizeAnimation->setEndValue(1.0);
    // Each frame makes the layout ask for sizeHint() again. The extra call on finish runs once the
    // animation has stopped, when sizeHint() returns the exact target.
    connect(_sizeAnimation, &QVariantAnimation::valueChanged, this, [this] { updateGeometry(); });
    connect(_sizeAnimation, &QVariantAnimation::finished, this, [this] { updateGeometry(); });
    _sizeFrom = _sizeTo = _targetSize();
    _restyle();
}

// The halo is a child of the host, not of the button, so it must be deleted here. If the host went
// first, the pointer is already null.
OvButton::~OvButton() { delete _halo.data(); }

void OvButton::_followHalo() {
    if (_halo)
        _halo->follow();
}

double OvButton::targetOpacity() const { return enabled() || _busy ? 1.0 : buttonDisabledOpacity; }

void OvButton::setLabel(const QString& label) {
    if (label == _label)
        return;
    _label = label;
    _resize();
    update();
    notifyAccessible(QAccessible::NameChanged);
}

// Swapping one handler for another changes nothing visible; only gaining or losing one alters the
// enabled state.
void OvButton::setOnTap(Action onTap) {
    const bool was = enabled();
    _onTap = std::move(onTap);
    if (was != enabled())
        _restyle();
}

void OvButton::setKind(OvButtonKind kind) {
    if (kind == _kind)
        return;
    _kind = kind;
    _glow[0] = _glow[1] = QImage();
    _restyle();
}

void OvButton::setBusy(bool busy) {
    if (busy == _busy)
        return;
    _busy = busy;
    _resize();
    _restyle();
}

void OvButton::setCompact(bool compact) {
    if (compact == _compact)
        return;
    _compact = compact;
    _glow[0] = _glow[1] = QImage();
    _resize();
    update();
}

// Brings cursor, focus policy, spinner timer, halo and animation in line with the current state.
// Call it after any change to the kind or to what enabled() depends on.
void OvButton::_restyle() {
    setCursor(enabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(enabled() ? Qt::StrongFocus : Qt::NoFocus);
    // The timer only requests repaints, about 60 a second; the angle is read from spinnerTurnNow()
    // while painting.
    if (_busy && !_spinTimer)
        _spinTimer = startTimer(16);
    else if (!_busy && _spinTimer) {
        killTimer(_spinTimer);
        _spinTimer = 0;
    }
    // A busy button is not enabled, so it loses its halo although it stays at full opacity.
    const bool wantHalo = _kind == OvButtonKind::primary && parentWidget() && enabled();
    if (wantHalo && !_halo)
        _halo = new OvGlowHalo(this);
    else if (!wantHalo && _halo)
        delete _halo.data();
    _animateTo(hoverLook() ? 1.0 : 0.0, targetOpacity());
    notifyAccessible(QAccessible::StateChanged);
}

// Starts from the current values, so a reversal midway does not jump: leaving at hover 0.4 passes
// 0.2 at half time. A button that is not visible takes the end values at once.
void OvButton::_animateTo(double hover, double opacity) {
    const double fromHover = _hoverT, fromOpacity = _opacity;
    _animation->stop();
    // Drops the previous run's lambda; otherwise it would keep writing values computed from its
    // own old end points.
    _animation->disconnect(this);
    if (!isVisible()) {
        _hoverT = hover;
        _opacity = opacity;
        update();
        if (_halo)
            _halo->update();
        return;
    }
    connect(_animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& v) {
        const double t = v.toDouble();
        _hoverT = fromHover + (hover - fromHover) * t;
        _opacity = fromOpacity + (opacity - fromOpacity) * t;
        update();
        if (_halo)
            _halo->update();
    });
    _animation->start();
}

void OvButton::activate() {
    if (!enabled())
        return;
    // The handler may rebuild or delete this button.
    Action action = _onTap;
    // Running the local copy keeps the callable alive if the handler replaces _onTap. No member
    // may be touched after this call.
    action();
}

void OvButton::_resize() {
    const QSize target = _targetSize();
    if (!isVisible() || target == _sizeTo) {
        _sizeFrom = _sizeTo = target;
        updateGeometry();
        return;
    }
    // From where the size is now, over the same 150 ms as fill and opacity.
    _sizeFrom = _sizeAnimation->state() == QAbstractAnimation::Running ? sizeHint() : _sizeTo;
    _sizeTo = target;
    _sizeAnimation->stop();
    _sizeAnimation->start();
}

QSize OvButton::sizeHint() const {
    if (_sizeAnimation && _sizeAnimation->state() == QAbstractAnimation::Running) {
        const double t = _sizeAnimation->currentValue().toDouble();
        return QSize(static_cast<int>(std::lround(_sizeFrom.width() + (_sizeTo.width() - _sizeFrom.width()) * t)),
                     static_cast<int>(std::lround(_sizeFrom.height() + (_sizeTo.height() - _sizeFrom.height()) * t)));
    }
    return _targetSize();
}

QSize OvButton::_targetSize() const {
    const QFont font = ovFont(textStyle(TextRole::body).family, _compact ? buttonCompactFontSize : buttonFontSize, 600);
    // Rounding up plus one pixel keeps the full label from being elided: an advance of 61.3
    // reserves 63.
    int w = 2 * (_compact ? buttonCompactPadding : buttonPadding) + static_cast<int>(std::ceil(ovTextAdvance(_label, font))) + 1;
    if (_busy)
        w += buttonSpinner + buttonSpinnerGap;
    return QSize(w, _compact ? buttonCompactHeight : buttonHeight);
}

// At this width paintEvent() has no room left for the label, only for the padding and the spinner.
QSize OvButton::minimumSizeHint() const {
    const int pad = 2 * (_compact ? buttonCompactPadding : buttonPadding);
    return QSize(pad + (_busy ? buttonSpinner + buttonSpinnerGap : 0), _targetSize().height());
}

bool OvButton::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        // Enter and HoverEnter can both arrive for one pointer move; the flag makes the second do
        // nothing. It is also set while the button is disabled, so _restyle() can show the hover
        // look as soon as the button becomes enabled.
        if (!_hover) {
            _hover = true;
            if (enabled())
                _animateTo(1.0, targetOpacity());
        }
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        if (_hover) {
            _hover = false;
            _animateTo(0.0, targetOpacity());
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        _followHalo();
        break;
    case QEvent::ParentChange:
        // A button built without a parent has no halo yet; _restyle() can create it now.
        if (_halo)
            _halo->follow();
        else
            _restyle();
        break;
    default: break;
    }
    return OvControl::event(e);
}

void OvButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() == _spinTimer) {
        if (isVisible())
            update();
        return;
    }
    OvControl::timerEvent(event);
}

namespace {
// Blends each channel including alpha, so 100 to 200 at 0.25 gives 125.
QColor mix(QRgb a, QRgb b, double t) {
    const QColor ca = c(a), cb = c(b);
    auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(lerp(ca.red(), cb.red()), lerp(ca.green(), cb.green()), lerp(ca.blue(), cb.blue()),
                  lerp(ca.alpha(), cb.alpha()));
}
} // namespace

namespace {
// Pages are rebuilt on every visit with buttons of the same sizes: their glows are blurred
// once and shared.
struct GlowKey {
    QSize size;
    bool hover;
    // Images for different pixel ratios hold different pixels, so the ratio is part of the key.
    double scale;
    QRgb color;
    bool operator==(const GlowKey&) const = default;
};
size_t qHash(const GlowKey& k, size_t seed = 0) { return qHashMulti(seed, k.size, k.hover, k.scale, k.color); }
struct Glow {
    QImage image;
    QPointF origin;
};
// In KiB of pixels: a few buttons' worth, both states.
constexpr int glowCacheKib = 512;
// When the total cost passes the limit, QCache drops the least recently used glows.
QCache<GlowKey, Glow>& glowCache() {
    static QCache<GlowKey, Glow> cache(glowCacheKib);
    return cache;
}
} // namespace

// Buttons that already hold a glow keep their own reference to its pixels, so they still paint
// without a new blur.
void OvButton::dropGlowCache() { glowCache().clear(); }

// Looks in the button's own slot, then in the shared cache, and blurs only when both miss. It also
// fills the matching _glowOrigin entry.
const QImage& OvButton::_glowImage(bool hover) {
    if (_glowSize != size()) {
        _glow[0] = _glow[1] = QImage();
        _glowSize = size();
    }
    QImage& image = _glow[hover ? 1 : 0];
    if (image.isNull()) {
        const QColor color = c(hover ? glowHover : glow);
        const GlowKey key{size(), hover, devicePixelRatioF(), color.rgba()};
        QPointF& origin = _glowOrigin[hover ? 1 : 0];
        // The cache's pointer may dangle after a later insert, so both values are copied out at
        // once.
        if (const Glow* shared = glowCache().object(key)) {
            image = shared->image;
            origin = shared->origin;
        } else {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), buttonRadius, buttonRadius);
            const double sigma = blurToSigma(hover ? buttonGlowHoverBlur : buttonGlowBlur);
            image = blurredShape(shape, color, sigma, devicePixelRatioF(), &origin);
            // The cache takes ownership. At 4 bytes a pixel a 240 × 160 image costs 150, and the
            // minimum of 1 keeps small ones from counting as free. A glow costing more than the
            // limit is deleted on insert, which is harmless because image and origin are already
            // set.
            glowCache().insert(key, new Glow{image, origin}, std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
    }
    return image;
}

void OvButton::paintGlow(QPainter& p) {
    if (_kind != OvButtonKind::primary || !enabled())
        return;
    p.save();
    // Cross-fades the two glows: at hover 0.25 and full opacity the normal one is drawn at 0.75
    // and the hovered one at 0.25.
    p.setOpacity(_opacity * (1 - _hoverT));
    if (_hoverT < 1)
        p.drawImage(_glowOrigin[0], _glowImage(false));
    p.setOpacity(_opacity * _hoverT);
    if (_hoverT > 0)
        p.drawImage(_glowOrigin[1], _glowImage(true));
    p.restore();
}

void OvButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(_opacity);
    const double t = _hoverT;
    const QRectF body = QRectF(rect());
    // Zero means no border, which is how the ghost kind leaves it.
    QRgb border = 0;
    QColor labelColor = c(onSurface);
    QBrush fill;
    switch (_kind) {
    case OvButtonKind::primary: {
        QLinearGradient g(body.topLeft(), body.bottomRight());
        g.setColorAt(0, mix(primary, primaryHover, t));
        g.setColorAt(1, mix(primaryDeep, primaryHoverDeep, t));
        fill = g;
        border = primaryBorder;
        labelColor = c(white);
        break;
    }
    case OvButtonKind::glass:
        fill = mix(glassFill, glassFillHover, t);
        border = outline;
        break;
    case OvButtonKind::ghost: fill = mix(0x00FFFFFF, ghostFillHover, t); break;
    case OvButtonKind::danger:
        fill = mix(dangerFill, dangerFillHover, t);
        border = dangerBorder;
        labelColor = c(dangerLabel);
        break;
    }
    drawRoundedBox(p, body, buttonRadius, fill);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the line wholly inside the
    // widget.
    if (border)
        drawRoundedBox(p, body.adjusted(0.5, 0.5, -0.5, -0.5), buttonRadius - 0.5, Qt::NoBrush, QPen(c(border), 1));
    // Content: spinner, gap, label; centred, the label elided when the button is narrow.
    const int pad = _compact ? buttonCompactPadding : buttonPadding;
    const QFont font = ovFont(textStyle(TextRole::body).family, _compact ? buttonCompactFontSize : buttonFontSize, 600);
    const QFontMetricsF fm(font);
    const double spin = _busy ? buttonSpinner + buttonSpinnerGap : 0;
    // Clamped because a very narrow button would otherwise give the elision a negative width.
    const double room = std::max(0.0, body.width() - 2 * pad - spin);
    const QString text = fm.elidedText(_label, Qt::ElideRight, room);
    const double contentW = spin + ovTextAdvance(text, font);
    double x = body.left() + (body.width() - contentW) / 2;
    if (_busy) {
        const QRectF box(x, body.center().y() - buttonSpinner / 2.0, buttonSpinner, buttonSpinner);
        paintSpinner(p, box, buttonSpinnerStroke, labelColor, spinnerTurnNow());
        x += spin;
    }
    p.setFont(font);
    p.setPen(labelColor);
    // Centres ascent plus descent: in a 40 px button with ascent 12 and descent 4 the baseline is
    // 20 + 4 = 24, so the text spans 12 to 28.
    const double baseline = body.center().y() + (fm.ascent() - fm.descent()) / 2;
    p.drawText(QPointF(x, baseline), text);
    paintFocusRing(p, body, buttonRadius);
}

} // namespace orvik
