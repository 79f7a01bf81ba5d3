#pragma once

#include "core/ui/ov_control.h"

#include <QImage>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace orvik {

enum class OvButtonKind { primary, glass, ghost, danger };

class OvGlowHalo;

// The kit's button. Enabled when it has an onTap and is not busy; a disabled button is
// drawn at 45 % (a busy one at full opacity with a spinner) and ignores taps. The hover
// flag lives as long as the button and survives every change of its parameters.
class OvButton : public OvControl {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit OvButton(const QString& label = {}, Action onTap = {}, OvButtonKind kind = OvButtonKind::primary,
                      bool busy = false, bool compact = false, QWidget* parent = nullptr);
    ~OvButton() override;

    void setLabel(const QString& label);
    void setOnTap(Action onTap);
    void setKind(OvButtonKind kind);
    void setBusy(bool busy);
    void setCompact(bool compact);

    QString label() const { return _label; }
    OvButtonKind kind() const { return _kind; }
    bool busy() const { return _busy; }
    bool compact() const { return _compact; }
    bool hasOnTap() const { return static_cast<bool>(_onTap); }
    bool enabled() const { return _onTap && !_busy; }
    bool hovered() const { return _hover; }
    // Drawn as hovered: enabled and under the pointer.
    bool hoverLook() const { return enabled() && _hover; }
    double targetOpacity() const;

    QString accessibleLabel() const override { return _label; }
    bool canActivate() const override { return enabled(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Draws the button's glow (primary kind) into a painter whose origin is the button's
    // top-left; used by the halo behind the button and by offscreen renders.
    void paintGlow(QPainter& painter);

    // Glows are shared by buttons of the same size and kept between pages; this lets them go
    // (while no window shows).
    static void dropGlowCache();

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void _restyle();
    void _followHalo();
    void _resize();
    QSize _targetSize() const;
    void _animateTo(double hover, double opacity);
    const QImage& _glowImage(bool hover);

    QString _label;
    Action _onTap;
    OvButtonKind _kind;
    bool _busy;
    bool _compact;
    bool _hover = false;
    double _hoverT = 0;  // 0 normal .. 1 hovered, animated
    double _opacity = 1; // animated
    QVariantAnimation* _animation = nullptr;
    QVariantAnimation* _sizeAnimation = nullptr;
    QSize _sizeFrom, _sizeTo;
    int _spinTimer = 0;
    QPointer<OvGlowHalo> _halo;
    QImage _glow[2];
    QPointF _glowOrigin[2];
    QSize _glowSize;
};

} // namespace orvik
