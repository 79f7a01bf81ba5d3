#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace orvik {

// A few pixels along one edge or at one corner of a frameless window: pressing there
// resizes the window through the window manager. Hidden while the window is maximised.
class WindowGrip : public QWidget {
    Q_OBJECT
public:
    WindowGrip(Qt::Edges edges, QWidget* parent);
    Qt::Edges edges() const { return _edges; }

    // Lays the eight grips of `host` along its edges and corners, on top of its children.
    static void placeAll(QWidget* host);
    static void createAll(QWidget* host);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Edges _edges;
    // A resize by hand where the window manager cannot resize the window itself.
    bool _manual = false;
    QPoint _pressAt;
    QRect _startGeometry;
};

} // namespace orvik
