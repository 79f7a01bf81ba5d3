#include "core/ui/obsidian_background.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/blur.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>

#include <algorithm>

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

    // 2. The two circles, blurred (sigma 156 and 168): built at a fraction of the size,
    // where the blur is cheap, and scaled up; the result is smooth anyway.
    const double k = 1.0 / 8;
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
// The gradients are so dark that 8-bit steps show as bands; a fixed ±1 dither hides them.
void dither(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            quint32 h = quint32(x) * 73856093u ^ quint32(y) * 19349663u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            const int d = int(h % 3) - 1;
            const QRgb p = line[x];
            auto ch = [d](int v) { return std::clamp(v + d, 0, 255); };
            line[x] = qRgba(ch(qRed(p)), ch(qGreen(p)), ch(qBlue(p)), qAlpha(p));
        }
    }
}
} // namespace

void ObsidianBackground::paintEvent(QPaintEvent* event) {
    const double dpr = devicePixelRatioF();
    if (_layer.isNull() || _layer.size() != size() * dpr) {
        QImage layer(size() * dpr, QImage::Format_RGB32);
        layer.setDevicePixelRatio(dpr);
        QPainter lp(&layer);
        paintObsidian(lp, size());
        lp.end();
        dither(layer);
        _layer = QPixmap::fromImage(layer);
        ++_layerPaints;
    }
    QPainter p(this);
    p.drawPixmap(event->rect(), _layer, QRectF(QPointF(event->rect().topLeft()) * dpr, QSizeF(event->rect().size()) * dpr));
}

} // namespace orvik
