#pragma once

#include <QColor>
#include <QWidget>

namespace orvik {

// The 8 px state dot of list rows.
class OvDot : public QWidget {
    Q_OBJECT
public:
    explicit OvDot(const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
};

} // namespace orvik
