/*
 * Draws a translucent rounded panel over a blurred copy of what lies beneath it in the widget
 * tree. paintEvent() calls _capture() when the position or size differs from the last capture;
 * that renders the parents and lower siblings through paintBelow(), blurs the result and stores
 * the crop in _backdrop. The shadow is cached separately by panel size. The layout places the
 * child inside the shadow margins and padding, while the sheen is kept outside the layout and is
 * positioned and raised by hand.
 */
#include "core/ui/glass_panel.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/blur.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

GlassBlur glassBlur() { return {glassBlurSigma, glassBlurSigma}; }

namespace {

const double shadowSigma = blurToSigma(glassShadowBlur);

// Paints, in the coordinates of w's parent, everything that lies under w: what lies under
// a see-through parent, the parent's own painting, and the siblings stacked below w.
void paintBelow(QPainter& p, QWidget* w) {
    QWidget* parent = w->parentWidget();
    if (!parent)
        return;
    // An opaque parent hides everything behind it, so the recursion stops there; otherwise the
    // ancestors are painted first, shifted by the parent's position because they use the next
    // coordinate system up.
    const bool opaque = parent->isWindow() || parent->testAttribute(Qt::WA_OpaquePaintEvent) ||
                        parent->autoFillBackground();
    if (!opaque) {
        p.save();
        p.translate(-QPointF(parent->pos()));
        paintBelow(p, parent);
        p.restore();
    }
    // Rendered without DrawChildren: the children follow one by one below, so that w itself and
    // whatever is stacked above it stay out of the picture.
    parent->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    for (QObject* object : parent->children()) {
        // Qt keeps child widgets in stacking order, bottom first, so everything after w lies above
        // it.
        if (object == w)
            break;
        auto* sibling = qobject_cast<QWidget*>(object);
        if (!sibling || sibling->isWindow() || !sibling->isVisible())
            continue;
        sibling->render(&p, sibling->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}

// The sheen sits above the child: white 4 % at the top edge fading out at a fifth.
class Sheen : public QWidget {
public:
    explicit Sheen(QWidget* parent) : QWidget(parent) {
        // Covers the whole panel in front of the child, so mouse events have to pass through to
        // the controls underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        QLinearGradient g(r.topLeft(), QPointF(r.left(), r.top() + r.height() * glassSheenFraction));
        g.setColorAt(0, c(glassSheen));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        QPainterPath clip;
        clip.addRoundedRect(r, glassRadius, glassRadius);
        p.fillPath(clip, g);
    }
};

} // namespace

QMargins GlassPanel::shadowMargins() {
    // Must match the padding blurredShape() adds for the same sigma, or the shadow would be cut
    // off. The downward offset moves room from the top margin to the bottom one: a spread of 30
    // with an offset of 10 would give 20 above and 40 below.
    const int spread = static_cast<int>(std::ceil(3 * shadowSigma));
    return QMargins(spread, std::max(0, spread - glassShadowOffsetY), spread, spread + glassShadowOffsetY);
}

GlassPanel::GlassPanel(QWidget* child, QWidget* parent) : QWidget(parent), _fill(glassFillDialog) {
    setObjectName(QStringLiteral("glassPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    _layout = new QVBoxLayout(this);
    const QMargins pad = shadowMargins() + QMargins(glassPadding, glassPadding, glassPadding, glassPadding);
    _layout->setContentsMargins(pad);
    _layout->setSpacing(0);
    // Must exist before setChild(), which raises it.
    _sheen = new Sheen(this);
    setChild(child);
}

void GlassPanel::setChild(QWidget* child) {
    // Without this check, passing the current child again would schedule it for deletion.
    if (_child == child)
        return;
    if (_child)
        _child->deleteLater();
    _child = child;
    // The layout reparents the child to the panel, which then owns it. A newly added child lands
    // on top of the stack, hence the raise below.
    if (_child)
        _layout->addWidget(_child);
    _sheen->raise();
}

QWidget* GlassPanel::takeChild() {
    QWidget* child = _child;
    if (child) {
        _layout->removeWidget(child);
        // Clearing the parent passes ownership to the caller and leaves the widget hidden until it
        // is shown again. The result is null if there was no child or it has been destroyed.
        child->setParent(nullptr);
    }
    _child = nullptr;
    return child;
}

void GlassPanel::setFill(QRgb fill) {
    _fill = fill;
    update();
}

QSize GlassPanel::sizeHint() const { return QWidget::sizeHint(); }
QSize GlassPanel::minimumSizeHint() const { return QWidget::minimumSizeHint(); }
bool GlassPanel::hasHeightForWidth() const { return _layout->hasHeightForWidth(); }
// The width is that of the whole widget, with shadow margins and padding included, as these are
// the layout's own margins.
int GlassPanel::heightForWidth(int width) const { return _layout->totalHeightForWidth(width); }

void GlassPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _sheen->setGeometry(panelRect());
    _sheen->raise();
}

void GlassPanel::moveEvent(QMoveEvent* event) { QWidget::moveEvent(event); }

void GlassPanel::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

void GlassPanel::refreshBackdrop() {
    _capture();
    update();
}

void GlassPanel::_capture() {
    _dirty = false;
    // Recorded relative to the window, so dragging the window itself does not trigger a capture,
    // but moving any widget in between does.
    _capturedAt = QRect(mapTo(window(), QPoint()), size());
    QWidget* parent = parentWidget();
    // The flag stops a nested call from starting a second capture while the widgets below are
    // being rendered.
    if (!parent || _capturing)
        return;
    _capturing = true;
    // A margin of three sigmas keeps the blur from fading at the panel's edges.
    const int margin = static_cast<int>(std::ceil(3 * glassBlurSigma));
    // Everything is measured in the parent's coordinates, the ones paintBelow() draws in; the
    // translate below brings the area's corner to the image's origin.
    const QRect area = panelRect().translated(pos()).adjusted(-margin, -margin, margin, margin);
    const double dpr = devicePixelRatioF();
    QImage image(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(c(surface));
    {
        QPainter p(&image);
        p.translate(-QPointF(area.topLeft()));
        paintBelow(p, this);
    }
    const GlassBlur blur = glassBlur();
    const QImage blurred = gaussianBlur(image, blur.sigmaX * dpr);
    // Cuts the margin off again in device pixels: sigma 16 gives a margin of 48, so at a ratio of
    // 2 the crop starts at (96, 96).
    _backdrop = blurred.copy(QRect(QPoint(margin, margin) * dpr, panelRect().size() * dpr));
    _backdrop.setDevicePixelRatio(dpr);
    ++_captures;
    _capturing = false;
}

void GlassPanel::paintEvent(QPaintEvent*) {
    // Captured again only when the panel sits elsewhere in its window or changed size.
    if ((_dirty || _capturedAt != QRect(mapTo(window(), QPoint()), size())) && !_capturing)
        _capture();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(panelRect());
    if (_shadowFor != panelRect().size() || _shadow.isNull()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), panel.size()), glassRadius, glassRadius);
        _shadow = blurredShape(shape, c(glassShadow), shadowSigma, devicePixelRatioF(), &_shadowOrigin);
        _shadowFor = panelRect().size();
    }
    QPainterPath body;
    body.addRoundedRect(panel, glassRadius, glassRadius);
    // The shadow shows only outside the panel: the glass is see-through.
    p.save();
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    p.setClipPath(outside.subtracted(body));
    // The shadow origin is negative, as the blur reaches out beyond the shape, so the image starts
    // up and to the left of the panel before the offset lowers it.
    p.drawImage(panel.topLeft() + _shadowOrigin + QPointF(0, glassShadowOffsetY), _shadow);
    p.restore();
    p.save();
    p.setClipPath(body);
    if (!_backdrop.isNull())
        p.drawImage(panel.topLeft(), _backdrop);
    p.fillPath(body, c(_fill));
    p.restore();
    p.setPen(QPen(c(outline), 1));
    p.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so insetting by half a pixel keeps the line inside the
    // panel and on whole pixels; the radius shrinks equally to stay concentric.
    p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), glassRadius - 0.5, glassRadius - 0.5);
}

} // namespace orvik
