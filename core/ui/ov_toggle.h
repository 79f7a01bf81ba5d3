#pragma once

#include "core/ui/ov_control.h"

#include <functional>

class QVariantAnimation;

namespace orvik {

// A switch. A tap calls onChanged(!value); the toggle never changes its own value: the
// screen sets it (setValue), and the knob slides there.
class OvToggle : public OvControl {
    Q_OBJECT
public:
    explicit OvToggle(bool value = false, std::function<void(bool)> onChanged = {}, QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return _value; }
    void setOnChanged(std::function<void(bool)> onChanged) { _onChanged = std::move(onChanged); }
    // Position of the knob, 0 (off) .. 1 (on); animated.
    double position() const { return _t; }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QString accessibleLabel() const override;
    bool isCheckable() const override { return true; }
    bool isChecked() const override { return _value; }
    QSize sizeHint() const override;

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _value;
    std::function<void(bool)> _onChanged;
    double _t;
    QVariantAnimation* _animation;
};

} // namespace orvik
