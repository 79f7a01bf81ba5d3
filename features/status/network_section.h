#pragma once

#include "core/status/status_controller.h"
#include "core/ui/ov_control.h"
#include "features/status/status_accessible.h"

#include <QHash>
#include <QList>

#include <functional>

class QVBoxLayout;

namespace orvik {

class OvButton;
class OvDot;
class OvText;

// One result of the network check: a dot, the service name and "opens" / "does not open".
class ResultLine : public StatusItem {
    Q_OBJECT
public:
    explicit ResultLine(QWidget* parent = nullptr);
    void setResult(const QString& name, bool ok);
    OvDot* dot() const { return _dot; }
    OvText* nameText() const { return _name; }
    OvText* stateText() const { return _state; }

private:
    OvDot* _dot;
    OvText* _name;
    OvText* _state;
};

// The report switch: a check box and its label, the whole row one control. A tap, Space
// or Enter anywhere on it asks for the opposite of the shown value.
class ReportSwitch : public OvControl {
    Q_OBJECT
public:
    explicit ReportSwitch(QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const { return _value; }
    void setLabel(const QString& label);
    QString label() const { return _label; }
    std::function<void(bool)> onChanged;

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QString accessibleLabel() const override { return _label; }
    bool isCheckable() const override { return true; }
    bool isChecked() const override { return _value; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect _textRect(int width) const;
    bool _value = false;
    QString _label;
    // The label's box at the width last asked: layouts ask for the same width many times.
    mutable int _rectWidth = -1;
    mutable QRect _rect;
};

// "From your network": the text by the check's state, the result lines, the report switch,
// the privacy note, the report state and the check button.
class NetworkSection : public QWidget {
    Q_OBJECT
public:
    explicit NetworkSection(StatusController& controller, QWidget* parent = nullptr);
    void sync();

    OvText* titleText() const { return _title; }
    OvText* bodyText() const { return _text; }
    StatusList* resultList() const { return _results; }
    QList<ResultLine*> resultLines() const { return _order; }
    ReportSwitch* reportSwitch() const { return _switch; }
    OvText* privacyText() const { return _privacy; }
    OvText* reportStateText() const { return _reportState; }
    OvButton* checkButton() const { return _check; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusController& _controller;
    OvText* _title;
    OvText* _text;
    StatusList* _results;
    QVBoxLayout* _resultColumn;
    QHash<QString, ResultLine*> _lines;
    QList<ResultLine*> _order;
    ReportSwitch* _switch;
    OvText* _privacy;
    OvText* _reportState;
    OvButton* _check;
};

} // namespace orvik
