#pragma once

#include "core/ui/ov_text.h"

#include <QString>
#include <QWidget>

namespace orvik {

// Screens sync their widgets in place on every notification: these change only what
// differs, so a notification that changes nothing costs no relayout and no repaint.
inline void setTextIfChanged(OvText* text, const QString& value) {
    if (text->text() != value)
        text->setText(value);
}

inline void setShown(QWidget* widget, bool shown) {
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

} // namespace orvik
