#pragma once

#include <QWidget>

namespace orvik {

class OvText;

// Centred: a 24 px spinner in primary, and 12 px below it the label in caption style.
class OvLoading : public QWidget {
    Q_OBJECT
public:
    explicit OvLoading(const QString& label = {}, QWidget* parent = nullptr);
    QString label() const { return _labelText; }
    // A fixed phase for still renders (0..1 of a turn); negative runs the animation.
    void setPhase(double turn);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QString _labelText;
    OvText* _label = nullptr;
    QWidget* _spinner;
    double _phase = -1;
    int _timer = 0;
};

} // namespace orvik
