/*
 * Shows short messages at the bottom of a window, one at a time. showOvToast finds the host of the
 * context's window, and the host builds an OvToast, places it, shows it and starts the timer that
 * dismisses it. The host lives as a direct child of the top-level window, which is how install and
 * of find it again and why it goes away with the window. It also filters the window's events to
 * keep the toast in place on resize.
 */
#include "core/ui/ov_toast.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/shape_cache.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_icons.h"
#include "core/ui/ov_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

namespace {
class ToastIcon : public QWidget {
public:
    ToastIcon(bool error, QWidget* parent) : QWidget(parent), _error(error) { setFixedSize(toastIcon, toastIcon); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintOvIcon(p, _error ? OvIcon::errorOutline : OvIcon::checkCircle, QRectF(rect()), c(_error ? error : ok));
    }

private:
    bool _error;
};
} // namespace

OvToast::OvToast(const QString& message, std::optional<OvToastAction> action, bool isError, QWidget* parent)
    : QWidget(parent), _message(message), _error(isError) {
    setObjectName(QStringLiteral("ovToast"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    // With an action the right margin equals the top and bottom ones, so the button sits evenly in
    // its corner.
    row->setContentsMargins(toastPaddingH, toastPaddingV, action ? toastPaddingV : toastPaddingH, toastPaddingV);
    row->setSpacing(toastGap);
    row->addWidget(new ToastIcon(isError, this), 0, Qt::AlignVCenter);
    auto* text = new OvText(message, TextRole::body, this);
    text->setObjectName(QStringLiteral("toastMessage"));
    row->addWidget(text, 1, Qt::AlignVCenter);
    if (action) {
        auto callback = action->onPressed;
        // An empty onPressed becomes a function that does nothing, so the button still gets a
        // callable. A press runs only this callback; the toast stays until the timer or a
        // dismiss() ends it.
        _action = new OvButton(action->label, callback ? OvButton::Action(callback) : OvButton::Action([] {}),
                               OvButtonKind::ghost, false, true, this);
        row->addWidget(_action, 0, Qt::AlignVCenter);
    }
}

int OvToast::durationMs() const { return _error ? toastErrorDurationMs : toastDurationMs; }

void OvToast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), toastRadius, c(panel), QPen(c(outline), 1));
}

OvToastHost::OvToastHost(QWidget* window) : QObject(window), _window(window) {
    setObjectName(QStringLiteral("ovToastHost"));
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &OvToastHost::dismiss);
    window->installEventFilter(this);
}

OvToastHost* OvToastHost::install(QWidget* window) {
    if (!window)
        return nullptr;
    // Any widget of the window may be passed: the host is attached to the top-level one, and
    // repeated calls return the same host.
    window = window->window();
    if (auto* existing = window->findChild<OvToastHost*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new OvToastHost(window);
}

OvToastHost* OvToastHost::of(const QWidget* context) {
    if (!context)
        return nullptr;
    const QWidget* window = context->window();
    return window ? window->findChild<OvToastHost*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int OvToastHost::widthFor(int windowWidth) { return std::clamp(windowWidth - toastSideMargin, toastMinWidth, toastMaxWidth); }

void OvToastHost::show(const QString& message, std::optional<OvToastAction> action, bool error) {
    // Replacing a toast emits toastChanged twice: first from here with current() null, then at the
    // end with the new toast.
    dismiss();
    _toast = new OvToast(message, std::move(action), error, _window);
    // Placed before it is shown, so it does not appear at a default position first.
    _place();
    _toast->show();
    _toast->raise();
    _timer.start(_toast->durationMs());
    emit toastChanged();
}

void OvToastHost::dismiss() {
    _timer.stop();
    if (!_toast)
        return;
    OvToast* old = _toast;
    // Cleared before the signal so that listeners see no current toast. Deletion is deferred
    // because dismiss() may be called from the toast's own button, whose handler is then still
    // running.
    _toast = nullptr;
    old->hide();
    old->deleteLater();
    emit toastChanged();
}

void OvToastHost::setBottomInset(int inset) {
    _bottomInset = inset;
    _place();
}

void OvToastHost::_place() {
    if (!_toast)
        return;
    const int w = widthFor(_window->width());
    // The message may wrap at this width, so heightForWidth can exceed the hint; the maximum also
    // covers the -1 it returns when the height does not depend on the width.
    const int h = std::max(_toast->heightForWidth(w), _toast->sizeHint().height());
    // The inset and the margin both lift the toast: in a window 600 high, an inset of 50, a margin
    // of 20 and a height of 40 put its top at 490.
    _toast->setGeometry((_window->width() - w) / 2, _window->height() - _bottomInset - toastBottomMargin - h, w, h);
}

bool OvToastHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize)
        _place();
    // The resize is only observed and passed on, so the window still handles it.
    return QObject::eventFilter(watched, event);
}

void showOvToast(const QWidget* context, const QString& message, std::optional<OvToastAction> action, bool error) {
    if (OvToastHost* host = OvToastHost::of(context))
        host->show(message, std::move(action), error);
}

} // namespace orvik
