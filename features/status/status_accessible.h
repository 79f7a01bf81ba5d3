#pragma once

#include <QAccessible>
#include <QWidget>

namespace orvik {

// A line of the Status screen that a screen reader reads as one item: its accessible name
// says what a sighted user reads along the line, so its painted parts are not listed
// separately.
class StatusItem : public QWidget {
    Q_OBJECT
public:
    explicit StatusItem(QAccessible::Role role = QAccessible::ListItem, QWidget* parent = nullptr);
    QAccessible::Role accessibleRole() const { return _role; }
    // Sets the accessible name and tells assistive technology when it changed.
    void setItemName(const QString& name);

private:
    QAccessible::Role _role;
};

// A list of such items (strip, table, result lines, past incidents) with its own name.
class StatusList : public QWidget {
    Q_OBJECT
public:
    explicit StatusList(QWidget* parent = nullptr);
    void setListName(const QString& name);
};

// Registers the accessibility factory for the two classes above; later calls do nothing.
void installStatusAccessibility();

} // namespace orvik
