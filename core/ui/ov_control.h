#pragma once

#include <QAccessible>
#include <QWidget>

namespace orvik {

// Base of the kit's pressable controls: keyboard focus by Tab, activation by Space,
// Enter and a click, a focus ring when focused from the keyboard, and an accessible
// object (name = the painted label, a press action) for screen readers and UI automation.
class OvControl : public QWidget {
    Q_OBJECT
public:
    explicit OvControl(QWidget* parent = nullptr);

    virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
    // The text the control paints; the accessible name unless one was set explicitly.
    virtual QString accessibleLabel() const = 0;
    virtual bool isCheckable() const { return false; }
    virtual bool isChecked() const { return false; }
    // Whether a tap would do something now.
    virtual bool canActivate() const { return true; }

public slots:
    // What a tap does. Does nothing when canActivate() is false.
    virtual void activate() = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    bool showsFocusRing() const { return _keyboardFocus && hasFocus(); }
    void paintFocusRing(QPainter& painter, const QRectF& box, double radius) const;
    // Tells assistive technology that the name or state changed.
    void notifyAccessible(QAccessible::Event event);

private:
    bool _pressed = false;
    bool _keyboardFocus = false;
};

// Registers the accessibility factory of the kit's controls; later calls do nothing.
void installOvAccessibility();

} // namespace orvik
