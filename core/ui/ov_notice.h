#pragma once

#include <QColor>
#include <QWidget>

namespace orvik {

class OvButton;
class OvText;

enum class OvBadgeTone { neutral, accent, ok, warn, danger };

// The colour of a tone: text muted, secondary, ok, warn, error.
QColor toneColor(OvBadgeTone tone);

// A tinted box: an error-outline icon in the tone colour, the message, the action button.
class OvNotice : public QWidget {
    Q_OBJECT
public:
    OvNotice(const QString& message, OvBadgeTone tone, OvButton* action, QWidget* parent = nullptr);
    OvBadgeTone tone() const { return _tone; }
    OvButton* action() const { return _action; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OvBadgeTone _tone;
    OvButton* _action;
};

} // namespace orvik
