#pragma once

#include "core/ui/ov_icons.h"

#include <QWidget>

namespace orvik {

class OvButton;

// Centred: icon, title, message and an optional action button.
class OvEmptyState : public QWidget {
    Q_OBJECT
public:
    // The action, when given, is re-parented into the empty state.
    OvEmptyState(OvIcon icon, const QString& title, const QString& message, OvButton* action = nullptr,
                 QWidget* parent = nullptr);
    OvButton* action() const { return _action; }

private:
    OvButton* _action;
};

} // namespace orvik
