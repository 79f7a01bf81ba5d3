/*
 * Gives pressable controls their shared input, focus and accessibility behaviour. Keys, clicks and
 * accessible actions all end in the subclass's activate(), which must itself check whether it may
 * act. The accessible object holds no state of its own: it asks the control's virtual methods each
 * time, and notifyAccessible() tells clients when to ask again.
 */
#include "core/ui/ov_control.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvik {
namespace {

class OvAccessible : public QAccessibleWidget {
public:
    explicit OvAccessible(OvControl* control) : QAccessibleWidget(control, control->accessibleRole()) {}

    // The cast holds because the constructor accepts nothing but an OvControl.
    OvControl* control() const { return static_cast<OvControl*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString explicitName = widget()->accessibleName();
            return explicitName.isEmpty() ? control()->accessibleLabel() : explicitName;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A control that cannot act now is reported as disabled even when the widget itself is
        // enabled.
        if (!control()->canActivate())
            s.disabled = true;
        if (control()->isCheckable()) {
            s.checkable = true;
            s.checked = control()->isChecked();
        }
        return s;
    }

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        if (control()->isCheckable())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            // Queued: a press that opens a modal dialog must not block the caller. A control
            // its screen switched off ignores the press, as it ignores clicks and keys.
            OvControl* target = control();
            // Passing the control as context drops the queued call if the control is deleted
            // first. The enabled check runs at delivery, not when the action was requested.
            QMetaObject::invokeMethod(
                target,
                [target] {
                    if (target->isEnabled())
                        target->activate();
                },
                Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* ovAccessibleFactory(const QString&, QObject* object) {
    if (auto* control = qobject_cast<OvControl*>(object))
        return new OvAccessible(control);
    // Null tells Qt to try the other factories, so ordinary widgets keep their standard
    // interfaces.
    return nullptr;
}

} // namespace

void installOvAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(ovAccessibleFactory);
}

OvControl::OvControl(QWidget* parent) : QWidget(parent) {
    installOvAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt send HoverEnter and HoverLeave, which subclasses can handle in event().
    setAttribute(Qt::WA_Hover);
}

void OvControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Holding the key down activates once; the repeats are still accepted so that they do not
        // reach the parent.
        if (!event->isAutoRepeat())
            activate();
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void OvControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Activates only if the press began here and the release is inside, so dragging off cancels.
// activate() comes last because it may delete the control.
void OvControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && _pressed) {
        _pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void OvControl::focusInEvent(QFocusEvent* event) {
    const auto reason = event->reason();
    // setFocus() without a reason passes OtherFocusReason, so focus set from code shows the ring
    // as well.
    _keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                     reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void OvControl::focusOutEvent(QFocusEvent* event) {
    _keyboardFocus = false;
    QWidget::focusOutEvent(event);
    update();
}

void OvControl::paintFocusRing(QPainter& p, const QRectF& box, double radius) const {
    if (!showsFocusRing())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The ring stays at full strength even when the caller paints a faded control.
    p.setOpacity(1);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(OvColor::c(OvColor::secondary), OvMetrics::focusRingWidth));
    // Drawn on the control's own edge, so it is never clipped by the widget's bounds.
    const double g = -OvMetrics::focusRingWidth / 2;
    p.drawRoundedRect(box.adjusted(-g, -g, g, g), radius + g, radius + g);
    p.restore();
}

void OvControl::notifyAccessible(QAccessible::Event event) {
    if (!QAccessible::isActive())
        return;
    if (event == QAccessible::StateChanged) {
        // These flags name what may have changed, not the new values; clients read those from
        // state().
        QAccessible::State changed;
        changed.checked = true;
        changed.disabled = true;
        QAccessibleStateChangeEvent e(this, changed);
        QAccessible::updateAccessibility(&e);
        return;
    }
    QAccessibleEvent e(this, event);
    QAccessible::updateAccessibility(&e);
}

} // namespace orvik
