// Accessible interfaces of the Apps and News widgets that the kit's factory does not cover:
// a program row is one list item that opens and closes, the progress view is a progress
// bar with its value.
#include "features/programs/program_list.h"
#include "features/programs/program_row.h"
#include "features/programs/progress_view.h"

#include <QAccessibleWidget>
#include <QMetaObject>

#include <cmath>

namespace orvik {
namespace {

class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(ProgramRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    ProgramRow* row() const { return static_cast<ProgramRow*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return row()->accessibleLabel();
        if (t == QAccessible::Description)
            return row()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = row()->expanded();
        s.collapsed = !row()->expanded();
        return s;
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    // Only the parts the row shows now: a row without an action has no nameless button
    // hidden in it, a closed row no "Remove".
    int childCount() const override { return int(_shownChildren().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = _shownChildren();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(_shownChildren().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

    void doAction(const QString& name) override {
        if (name != pressAction() && name != toggleAction())
            return;
        // Queued, like the kit's controls: the caller never waits for what the press starts.
        QPointer<ProgramRow> target = row();
        QMetaObject::invokeMethod(
            target,
            [target] {
                if (target)
                    target->activate();
            },
            Qt::QueuedConnection);
    }

private:
    QList<QWidget*> _shownChildren() const {
        QList<QWidget*> out;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w->isVisibleTo(widget()))
                out << w;
        return out;
    }
};

class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(ProgressView* view) : QAccessibleWidget(view, QAccessible::ProgressBar) {}
    ProgressView* view() const { return static_cast<ProgressView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return view()->text();
        if (t == QAccessible::Value)
            return view()->fraction() ? QString::number(int(std::floor(*view()->fraction() * 100))) + QStringLiteral(" %")
                                      : QString();
        return QAccessibleWidget::text(t);
    }
    // The painted bar is part of this one object.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Percent; an indeterminate bar has no range (0..0).
    QVariant currentValue() const override {
        const auto f = view()->fraction();
        return f ? std::floor(*f * 100) : 0.0;
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return view()->fraction() ? 100.0 : 0.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }
};

class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* appsFactory(const QString&, QObject* object) {
    if (auto* row = qobject_cast<ProgramRow*>(object))
        return new RowAccessible(row);
    if (auto* view = qobject_cast<ProgressView*>(object))
        return new ProgressAccessible(view);
    if (auto* list = qobject_cast<ProgramList*>(object))
        return new ListAccessible(list);
    return nullptr;
}

} // namespace

void installAppsAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // After the kit's factory, so this one is asked first for the rows (they are kit controls).
    installOvAccessibility();
    QAccessible::installFactory(appsFactory);
}

} // namespace orvik
