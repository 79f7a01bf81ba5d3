#pragma once

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRgb>
#include <QWidget>

class QVBoxLayout;

namespace orvik {

// The glass backdrop filter: a Gaussian blur with sigma 16 in both directions.
struct GlassBlur {
    double sigmaX;
    double sigmaY;
};
GlassBlur glassBlur();

// A rounded glass panel around a child: drop shadow, the blurred backdrop of whatever lies
// behind it, an 85 % fill with a 1 px outline, 24 px padding, and a sheen in front.
//
// The widget is larger than the panel by shadowMargins() so the shadow has room; place it
// so that panelRect() lands where the panel should be. The backdrop is captured and blurred
// once, and again only when the panel moves within its window, resizes, or
// refreshBackdrop() is called — never per paint.
class GlassPanel : public QWidget {
    Q_OBJECT
public:
    explicit GlassPanel(QWidget* child = nullptr, QWidget* parent = nullptr);

    void setChild(QWidget* child);
    // Hands the child back without deleting it.
    QWidget* takeChild();
    QWidget* child() const { return _child; }
    void setFill(QRgb fill);

    static QMargins shadowMargins();
    QRect panelRect() const { return rect().marginsRemoved(shadowMargins()); }

    // Captures and blurs the backdrop now.
    void refreshBackdrop();
    int backdropCaptures() const { return _captures; }
    const QImage& blurredBackdrop() const { return _backdrop; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _capture();
    QVBoxLayout* _layout;
    QPointer<QWidget> _child;
    QWidget* _sheen;
    QRgb _fill;
    QImage _backdrop;
    QImage _shadow;
    QPointF _shadowOrigin;
    QSize _shadowFor;
    bool _dirty = true;
    QRect _capturedAt;
    bool _capturing = false;
    int _captures = 0;
};

} // namespace orvik
