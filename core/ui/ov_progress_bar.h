#pragma once

#include <QWidget>

#include <optional>

namespace orvik {

// A 4 px bar: primary on the track; no value gives the indeterminate animation.
class OvProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit OvProgressBar(std::optional<double> value = std::nullopt, QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return _value; }
    // Phase of the indeterminate animation, 0..1; settable for still renders.
    void setPhase(double phase);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _updateTimer();
    std::optional<double> _value;
    double _phase = 0.3;
    bool _fixedPhase = false;
    int _timer = 0;
};

} // namespace orvik
