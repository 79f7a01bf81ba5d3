/*
 * Blurs 32-bit premultiplied images with three successive box passes, and renders painter paths
 * into such blurred images. gaussianBlur() picks a working size, gets the box widths from
 * boxesForGauss() and runs boxBlur() once per width, which in turn runs boxLine() over the rows
 * and then the columns. Sigmas given to gaussianBlur() are in image pixels, whereas blurredShape()
 * takes them in shape units and multiplies by its scale.
 */
#include "core/ui/blur.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orvik {
namespace {

// Widths of three boxes whose succession approximates a Gaussian of the given sigma.
std::array<int, 3> boxesForGauss(double sigma) {
    const int n = 3;
    const double wIdeal = std::sqrt(12 * sigma * sigma / n + 1);
    // Widths are forced odd so that each box has a centre pixel. For sigma 2, wIdeal is about
    // 4.12, so wl drops from 4 to 3 and wu is 5; mIdeal is 1.5, m rounds to 2, and the boxes are
    // 3, 3 and 5.
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[i] = i < m ? wl : wu;
    return sizes;
}

// One box pass over `count` pixels spaced by `stride`, from src to dst.
void boxLine(const quint32* src, quint32* dst, int count, int stride, int radius) {
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            dst[i * stride] = src[i * stride];
        return;
    }
    // A running sum makes the cost independent of the radius. Before pixel i is written the sum
    // gains pixel i + radius, and afterwards it loses i - radius, so src and dst must be different
    // buffers. Pixels beyond the ends add nothing but still count in the divisor, which is what
    // makes the outside transparent. With radius 1, a lone value of 90 becomes 30, 30, 30.
    const int window = 2 * radius + 1;
    int a = 0, r = 0, g = 0, b = 0;
    for (int i = 0; i < std::min(radius, count); ++i) {
        const quint32 p = src[i * stride];
        a += p >> 24;
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
    }
    for (int i = 0; i < count; ++i) {
        const int in = i + radius;
        if (in < count) {
            const quint32 p = src[in * stride];
            a += p >> 24;
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
        }
        // Adding half the window rounds to nearest and cannot push a channel above 255. As all
        // four channels are divided alike, colour stays at or below alpha, as premultiplied pixels
        // require.
        const int half = window / 2;
        dst[i * stride] = (quint32((a + half) / window) << 24) | (quint32((r + half) / window) << 16) |
                          (quint32((g + half) / window) << 8) | quint32((b + half) / window);
        const int out = i - radius;
        if (out >= 0) {
            const quint32 p = src[out * stride];
            a -= p >> 24;
            r -= (p >> 16) & 0xFF;
            g -= (p >> 8) & 0xFF;
            b -= p & 0xFF;
        }
    }
}

void boxBlur(QImage& image, int radius) {
    const int w = image.width(), h = image.height();
    QImage tmp(image.size(), image.format());
    for (int y = 0; y < h; ++y)
        boxLine(reinterpret_cast<const quint32*>(image.constScanLine(y)), reinterpret_cast<quint32*>(tmp.scanLine(y)),
                w, 1, radius);
    // The step from one row to the next, in pixels rather than bytes; tmp shares it because its
    // size and format are the same.
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    const auto* s = reinterpret_cast<const quint32*>(tmp.constBits());
    auto* d = reinterpret_cast<quint32*>(image.bits());
    for (int x = 0; x < w; ++x)
        boxLine(s + x, d + x, h, stride, radius);
}

} // namespace

QImage gaussianBlur(const QImage& input, double sigma) {
    QImage image = input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0.3 || image.isNull())
        return image;
    const double dpr = image.devicePixelRatio();
    // Large sigmas are blurred at up to a quarter of the size and scaled back: the result
    // is soft enough that the interpolation does not show, and the cost drops.
    const int factor = std::clamp(static_cast<int>(sigma / 6), 1, 4);
    QImage work = image;
    if (factor > 1)
        work = image.scaled(std::max(1, image.width() / factor), std::max(1, image.height() / factor),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Uses the real width ratio, since the integer division above may round: 100 pixels at factor
    // 3 become 33, so sigma 18 becomes 5.94.
    const double workSigma = sigma * work.width() / image.width();
    for (int size : boxesForGauss(workSigma))
        boxBlur(work, (size - 1) / 2);
    if (factor > 1)
        work = work.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    work.setDevicePixelRatio(dpr);
    return work;
}

QImage blurredShape(const QPainterPath& shape, const QColor& color, double sigma, double scale, QPointF* origin) {
    const double pad = std::ceil(3 * sigma);
    const QRectF bounds = shape.boundingRect().adjusted(-pad, -pad, pad, pad);
    // A disk of radius 12 with sigma 6 gets a pad of 18, so its bounds run from -30 to 30; at
    // scale 2 that is 120 pixels a side and the origin is (-30, -30).
    const QSize pixels(static_cast<int>(std::ceil(bounds.width() * scale)),
                       static_cast<int>(std::ceil(bounds.height() * scale)));
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-bounds.topLeft());
        p.fillPath(shape, color);
    }
    QImage out = gaussianBlur(image, sigma * scale);
    out.setDevicePixelRatio(scale);
    if (origin)
        *origin = bounds.topLeft();
    return out;
}

} // namespace orvik
