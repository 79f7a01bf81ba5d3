#pragma once

#include "core/ui/ov_control.h"

#include <functional>

namespace orvik {

// The colour of a text action: accent for most, quiet grey for "Cancel" and "Dismiss",
// danger red for removal.
enum class TextActionTone { accent, quiet, danger };

// The small text button of the rows and the page: a label with an optional action.
// Without an action it is dimmed and ignores taps. Exposed as a button.
class TextAction : public OvControl {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit TextAction(const QString& label = {}, Action onTap = {}, TextActionTone tone = TextActionTone::accent,
                        QWidget* parent = nullptr);

    // Each setter does nothing when the value is unchanged (rows sync on every tick).
    void setLabel(const QString& label);
    void setOnTap(Action onTap);
    void setTone(TextActionTone tone);

    QString label() const { return _label; }
    TextActionTone tone() const { return _tone; }
    bool enabled() const { return static_cast<bool>(_onTap); }

    QString accessibleLabel() const override { return _label; }
    bool canActivate() const override { return enabled(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString _label;
    Action _onTap;
    TextActionTone _tone;
    bool _hover = false;
};

} // namespace orvik
