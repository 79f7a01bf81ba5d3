/*
 * Shows a turning spinner with an optional label, centred in the widget. A timer only asks for
 * repaints; the angle is worked out at paint time, from the clock or from a fixed phase. The
 * spinner reads that phase through a pointer into its parent.
 */
#include "core/ui/ov_loading.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/ov_spinner.h"
#include "core/ui/ov_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvik {

using namespace OvMetrics;

namespace {
class SpinnerBox : public QWidget {
public:
    // The pointer must outlive this widget; it refers to a member of the parent that owns it.
    SpinnerBox(QWidget* parent, const double* phase) : QWidget(parent), _phase(phase) {
        setFixedSize(loadingSpinner, loadingSpinner);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintSpinner(p, QRectF(rect()), loadingSpinnerStroke, OvColor::c(OvColor::primary),
                     *_phase >= 0 ? *_phase : spinnerTurnNow());
    }

private:
    const double* _phase;
};
} // namespace

OvLoading::OvLoading(const QString& label, QWidget* parent) : QWidget(parent), _labelText(label) {
    setObjectName(QStringLiteral("ovLoading"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(loadingLabelGap);
    column->addStretch(1);
    _spinner = new SpinnerBox(this, &_phase);
    column->addWidget(_spinner, 0, Qt::AlignHCenter);
    if (!label.isEmpty()) {
        _label = new OvText(label, TextRole::caption, this);
        _label->setAlignment(Qt::AlignHCenter);
        column->addWidget(_label, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    // 16 ms is about 60 repaints a second.
    _timer = startTimer(16);
}

void OvLoading::setPhase(double turn) {
    _phase = turn;
    // A fixed phase needs no further frames, so the timer ends, and zeroing its id prevents a
    // second kill.
    if (_phase >= 0 && _timer) {
        killTimer(_timer);
        _timer = 0;
    }
    _spinner->update();
}

void OvLoading::paintEvent(QPaintEvent*) {}

void OvLoading::timerEvent(QTimerEvent*) {
    if (isVisible())
        _spinner->update();
}

} // namespace orvik
