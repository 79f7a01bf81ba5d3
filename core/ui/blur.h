#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>

namespace orvik {

// A Gaussian blur (three box passes, each linear in the pixel count whatever the sigma) of a
// premultiplied image; outside the image counts as transparent. Callers cache the result.
QImage gaussianBlur(const QImage& image, double sigma);

// The blurred silhouette of a shape filled with a colour, padded by three sigmas on every
// side; `origin` receives where the image's top-left lies in the shape's coordinates.
// `scale` is the device pixel ratio of the result.
QImage blurredShape(const QPainterPath& shape, const QColor& color, double sigma, double scale, QPointF* origin);

} // namespace orvik
