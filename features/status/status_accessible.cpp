/*
 * Gives screen readers a simple view of the status widgets: a list, and items without children
 * inside it. The constructors of both widget classes register one factory with Qt, which then
 * calls it when an accessible interface is needed. Names are set on the widgets themselves, and
 * the interfaces take them from there.
 */
#include "features/status/status_accessible.h"

#include <QAccessibleWidget>

namespace orvik {
namespace {

class ItemAccessible : public QAccessibleWidget {
public:
    explicit ItemAccessible(StatusItem* item) : QAccessibleWidget(item, item->accessibleRole()) {}
    // A leaf: the name already says everything its children paint.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(StatusList* list) : QAccessibleWidget(list, QAccessible::List) {}
};

// Null for other objects leaves them to Qt's remaining factories and its own defaults.
QAccessibleInterface* statusAccessibleFactory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<StatusItem*>(object))
        return new ItemAccessible(item);
    if (auto* list = qobject_cast<StatusList*>(object))
        return new ListAccessible(list);
    return nullptr;
}

void announceName(QWidget* widget, const QString& name) {
    // The page sets names again on each update, so an unchanged name must stop here or it could be
    // announced repeatedly.
    if (widget->accessibleName() == name)
        return;
    widget->setAccessibleName(name); // Qt sends NameChanged itself
}

} // namespace

void installStatusAccessibility() {
    // Each item and list constructor comes through here, and the flag keeps the factory from being
    // registered once per widget.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(statusAccessibleFactory);
}

StatusItem::StatusItem(QAccessible::Role role, QWidget* parent) : QWidget(parent), _role(role) {
    installStatusAccessibility();
}

void StatusItem::setItemName(const QString& name) { announceName(this, name); }

StatusList::StatusList(QWidget* parent) : QWidget(parent) { installStatusAccessibility(); }

void StatusList::setListName(const QString& name) { announceName(this, name); }

} // namespace orvik
