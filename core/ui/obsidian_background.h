#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace orvik {

// The dark red window background: a radial base, two large blurred circles and a thin
// wave. It depends on no state, so it is painted once per size into a cached layer.
class ObsidianBackground : public QWidget {
    Q_OBJECT
public:
    explicit ObsidianBackground(QWidget* child = nullptr, QWidget* parent = nullptr);

    // The child fills the background.
    void setChild(QWidget* child);
    QWidget* child() const { return _child; }
    // How many times the layer was painted (tests: not per frame).
    int layerPaintCount() const { return _layerPaints; }

    // The painting itself, for a box of the given size.
    static void paintObsidian(QPainter& painter, const QSize& size);

    // Starts painting the layer for a box of `size` at `dpr` on a worker thread: the first
    // background of that size shown takes it instead of painting its own. For the start of
    // the hub, which knows its window's size before any widget of it is built.
    static void prepareLayer(const QSize& size, double dpr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> _child;
    QPixmap _layer;
    int _layerPaints = 0;
};

} // namespace orvik
