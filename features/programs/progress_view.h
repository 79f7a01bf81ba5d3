#pragma once

#include <QWidget>

#include <optional>

namespace orvik {

class OvProgressBar;

// One line of step text (cut with an ellipsis) above a 4 px progress bar. Both are painted
// in place: a new step or figure repaints this widget and never changes its size, so a
// download tick costs no relayout. Exposed as a progress bar whose name is the step text.
class ProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ProgressView(QWidget* parent = nullptr);

    // None: indeterminate. Does nothing when both are unchanged.
    void setProgress(const QString& text, std::optional<double> fraction);
    QString text() const { return _text; }
    std::optional<double> fraction() const { return _fraction; }
    OvProgressBar* bar() const { return _bar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _text;
    std::optional<double> _fraction;
    OvProgressBar* _bar;
};

// Registers the accessible interfaces of the Apps and News widgets; later calls do nothing.
void installAppsAccessibility();

} // namespace orvik
