#pragma once

#include "core/theme/text_styles.h"
#include "core/ui/ov_control.h"

#include <functional>

namespace orvik {

// A line of text that is itself a control: pressable with the pointer, Space or Enter and
// by assistive technology, reachable with Tab, named by its text. The version line and the
// vendor-site link of the Settings screen.
class TapText : public OvControl {
    Q_OBJECT
public:
    TapText(const QString& text, TextRole role, QAccessible::Role accessibleRole, std::function<void()> onTap,
            QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return _text; }
    void setColor(const QColor& color);
    QColor color() const { return _style.color; }

    QAccessible::Role accessibleRole() const override { return _role; }
    QString accessibleLabel() const override { return _text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    TextStyle _style;
    QAccessible::Role _role;
    std::function<void()> _onTap;
};

} // namespace orvik
