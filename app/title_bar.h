#pragma once

#include "core/ui/ov_control.h"

#include <QPoint>
#include <QWidget>

namespace orvik {

// One of the three window buttons at the title bar's right end.
class TitleButton : public OvControl {
    Q_OBJECT
public:
    enum class Kind { minimize, maximize, close };
    explicit TitleButton(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    QString accessibleLabel() const override;
    QSize sizeHint() const override;

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kind _kind;
    bool _hover = false;
};

// The hub's own caption: a drag area that moves the window through the window manager
// (a double click maximises or restores it) and the minimise, maximise and close buttons.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent = nullptr);

    TitleButton* button(TitleButton::Kind kind) const;
    // Maximised ↔ normal.
    static void toggleMaximized(QWidget* window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TitleButton* _buttons[3];
    // A move by hand where the window manager cannot move the window itself.
    bool _pressed = false;
    bool _manualDrag = false;
    QPoint _pressAt;
    QPoint _dragOffset;
};

} // namespace orvik
