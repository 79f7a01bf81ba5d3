#pragma once

#include "features/programs/row_state.h"

#include <QObject>

#include <optional>

namespace orvik {

// The progress of the hub's own update as an observable value: none while it does not run.
class SelfProgress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<RowState>& value() const { return _value; }
    // Replaces the value and notifies.
    void set(std::optional<RowState> value) {
        _value = std::move(value);
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<RowState> _value;
};

} // namespace orvik
