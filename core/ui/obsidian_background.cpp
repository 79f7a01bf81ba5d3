#include "core/ui/obsidian_background.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/blur.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>

#include <future>
#include <optional>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

ObsidianBackground::ObsidianBackground(QWidget* child, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("obsidianBackground"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setChild(child);
}

void ObsidianBackground::setChild(QWidget* child) {
    if (_child == child)
        return;
    if (_child)
        _child->deleteLater();
    _child = child;
    if (_child) {
        _child->setParent(this);
        _child->setGeometry(rect());
        _child->show();
    }
}

void ObsidianBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

void ObsidianBackground::paintObsidian(QPainter& p, const QSize& size) {
    const double W = size.width(), H = size.height();
    if (W <= 0 || H <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // 1. The base: centred at (-0.8, -0.88) in alignment coordinates, radius 1.5 × the
    // shorter side.
    const QPointF center(W / 2 * (1 - 0.8), H / 2 * (1 - 0.88));
    QRadialGradient base(center, 1.5 * std::min(W, H));
    base.setColorAt(0, c(obsidianCenter));
    base.setColorAt(0.3, c(obsidianMid));
    base.setColorAt(0.62, c(surface));
    base.setColorAt(1, c(black));
    p.fillRect(QRectF(0, 0, W, H), base);

    // 2. The two circles, blurred (sigma 156 and 168): built at a quarter of the size and
    // scaled up, which the very soft result does not show.
    const double k = 1.0 / 4;
    QImage blobs(QSize(std::max(1, int(W * k)), std::max(1, int(H * k))), QImage::Format_ARGB32_Premultiplied);
    blobs.fill(Qt::transparent);
    {
        QPainter bp(&blobs);
        bp.setRenderHint(QPainter::Antialiasing);
        bp.scale(k, k);
        bp.setPen(Qt::NoPen);
        bp.setBrush(c(obsidianBlobA));
        bp.drawEllipse(QPointF(0.15 * W, 0.2 * H), obsidianBlobARadius, obsidianBlobARadius);
    }
    QImage blurredA = gaussianBlur(blobs, obsidianBlobASigma * k);
    blobs.fill(Qt::transparent);
    {
        QPainter bp(&blobs);
        bp.setRenderHint(QPainter::Antialiasing);
        bp.scale(k, k);
        bp.setPen(Qt::NoPen);
        bp.setBrush(c(obsidianBlobB));
        bp.drawEllipse(QPointF(0.85 * W, 0.8 * H), obsidianBlobBRadius, obsidianBlobBRadius);
    }
    QImage blurredB = gaussianBlur(blobs, obsidianBlobBSigma * k);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, W, H), blurredA);
    p.drawImage(QRectF(0, 0, W, H), blurredB);

    // 3. The wave.
    QPainterPath wave;
    wave.moveTo(-20, 0.73 * H);
    wave.cubicTo(0.2 * W, 0.64 * H, 0.42 * W, 0.82 * H, 0.62 * W, 0.69 * H);
    wave.cubicTo(0.8 * W, 0.56 * H, 0.9 * W, 0.48 * H, W + 20, 0.53 * H);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c(obsidianWave), obsidianWaveWidth));
    p.drawPath(wave);
    p.restore();
}

namespace {

QImage paintLayer(const QSize& size, double dpr) {
    QImage layer(size * dpr, QImage::Format_RGB32);
    layer.setDevicePixelRatio(dpr);
    QPainter lp(&layer);
    ObsidianBackground::paintObsidian(lp, size);
    lp.end();
    return layer;
}

// The one layer being prepared; only the UI thread touches this, the worker its future.
struct PreparedLayer {
    QSize size;
    double dpr = 1;
    std::future<QImage> image;
};
std::optional<PreparedLayer>& prepared() {
    static std::optional<PreparedLayer> layer;
    return layer;
}

} // namespace

void ObsidianBackground::prepareLayer(const QSize& size, double dpr) {
    if (size.isEmpty() || prepared())
        return;
    prepared() = PreparedLayer{size, dpr, std::async(std::launch::async, [size, dpr] { return paintLayer(size, dpr); })};
}

void ObsidianBackground::paintEvent(QPaintEvent* event) {
    const double dpr = devicePixelRatioF();
    if (_layer.isNull() || _layer.size() != size() * dpr) {
        QImage layer;
        if (auto& ready = prepared()) {
            // Taken (waiting for the worker if it is not done yet) or, for another size,
            // dropped: it was made for one first paint only.
            if (ready->size == size() && qFuzzyCompare(ready->dpr, dpr))
                layer = ready->image.get();
            ready.reset();
        }
        if (layer.isNull())
            layer = paintLayer(size(), dpr);
        _layer = QPixmap::fromImage(std::move(layer));
        ++_layerPaints;
    }
    QPainter p(this);
    // The layer is opaque: copied as is, the raster engine blits it line by line instead of
    // blending it in pieces spread over its threads. It blits only under a clip of one
    // rectangle, so an exposed region of several is copied rectangle by rectangle.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (dpr == 1.0) {
        const QRegion& region = event->region();
        if (region.rectCount() == 1) {
            p.drawPixmap(event->rect().topLeft(), _layer, event->rect());
            return;
        }
        for (const QRect& r : region) {
            p.setClipRect(r);
            p.drawPixmap(r.topLeft(), _layer, r);
        }
    } else
        p.drawPixmap(event->rect(), _layer, QRectF(QPointF(event->rect().topLeft()) * dpr, QSizeF(event->rect().size()) * dpr));
}

} // namespace orvik
