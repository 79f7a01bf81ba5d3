/*
 * Shows a modal dialog as a child widget covering its window and turns its end into a value that a
 * coroutine can await. The builder makes the content, the layout centres it in a glass panel, and
 * a picture of that panel stands in for it while the dialog fades and scales. Closing by button,
 * Esc or an outside click goes through close(), which announces the value before the leave
 * animation starts and deletes the dialog after it. A relay object carries the announcement to the
 * waiting caller. The yes/no question at the end is built on these same steps.
 */
#include "core/ui/ov_dialog.h"

#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/glass_panel.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_icons.h"
#include "core/ui/ov_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orvik {

using namespace OvColor;
using namespace OvMetrics;

// The window becomes the dialog's parent and owns it, and the dialog also deletes itself once its
// leave animation ends. Keep the returned pointer in a QPointer if it is used later.
OvDialog* OvDialog::open(QWidget* context, const Builder& builder) {
    if (!context || !context->window())
        return nullptr;
    auto* dialog = new OvDialog(context->window());
    dialog->_build(builder);
    return dialog;
}

OvDialog::OvDialog(QWidget* window) : QWidget(window), _window(window) {
    setObjectName(QStringLiteral("ovDialog"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Read before anything in the dialog takes the focus, so close() can give it back. As a
    // QPointer it turns null if that widget is deleted meanwhile.
    _previousFocus = QApplication::focusWidget();
    // The dialog is a plain child without a layout around it, so it learns of a new window size
    // only through this filter.
    window->installEventFilter(this);
}

OvDialog::~OvDialog() {
    // The awaiting caller must always hear the end, also when the window goes first.
    if (!_emitted) {
        // close() sets the same flag, so a dialog that has already reported its value stays silent
        // here.
        _emitted = true;
        emit finished(std::any());
    }
}

// Order matters: the content must exist before it is measured, and the panel must have its final
// size before it is pictured. A missing builder or a null result gives an empty widget, so later
// code can rely on _content.
void OvDialog::_build(const Builder& builder) {
    _content = builder ? builder(*this) : nullptr;
    if (!_content)
        _content = new QWidget;
    _content->setAttribute(Qt::WA_TranslucentBackground);
    _panel = new GlassPanel(nullptr, this);
    _panel->setChild(_content);
    _layout();
    // Take the finished look once, then enter from it.
    _t = 1;
    show();
    raise();
    _snapshot = _panel->grab();
    _animate(true);
}

QRect OvDialog::panelRect() const { return _panel ? _panel->geometry().marginsRemoved(GlassPanel::shadowMargins()) : QRect(); }

// Runs at the start and again on each window resize until the dialog closes. The width is settled
// first, because the height of wrapping text depends on it.
void OvDialog::_layout() {
    setGeometry(_window->rect());
    const int width = std::min(dialogMaxWidth, std::max(0, this->width() - 2 * dialogSideMargin));
    const int inner = std::max(0, width - 2 * glassPadding);
    if (_content->layout())
        _content->layout()->activate();
    // A layout or widget without height-for-width yields -1, and the size hint takes over. The
    // content is asked for the width left inside the padding, not for the full glass width.
    int contentHeight = _content->hasHeightForWidth() ? _content->heightForWidth(inner) : -1;
    if (contentHeight < 0)
        contentHeight = _content->sizeHint().height();
    contentHeight = std::max({contentHeight, _content->minimumHeight(), _content->minimumSizeHint().height()});
    const int maxHeight = static_cast<int>(std::floor(this->height() * dialogMaxHeightFraction));
    const int height = std::min(maxHeight, contentHeight + 2 * glassPadding);
    // Content taller than the dialog may be scrolls inside the panel.
    const bool tooTall = contentHeight + 2 * glassPadding > maxHeight;
    // Made at most once and then kept, even if the window grows enough for the content to fit. The
    // panel has to let go of the content before the scroll area takes it over, and then receives
    // the scroll area as its new child.
    if (tooTall && !_scroll) {
        _scroll = new QScrollArea;
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setWidgetResizable(true);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->viewport()->setAutoFillBackground(false);
        _scroll->setAutoFillBackground(false);
        _panel->takeChild();
        _scroll->setWidget(_content);
        _content->setAutoFillBackground(false); // setWidget() turned it on
        _panel->setChild(_scroll);
    }
    // Centres the visible glass: 400 wide in a dialog of 1000 starts at x = 300. The panel widget
    // itself is larger by the shadow margins, which panelRect() takes off again.
    const QRect glass((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    _panel->setGeometry(glass.marginsAdded(GlassPanel::shadowMargins()));
}

// One animation object serves both directions, so its finished handler looks at _closing to tell
// an entrance from a leave.
void OvDialog::_animate(bool entering) {
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setDuration(dialogAnimationMs);
        _animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _t = v.toDouble();
            update();
        });
        connect(_animation, &QVariantAnimation::finished, this, [this] {
            if (_closing) {
                hide();
                // Deferred, because this runs inside a signal of the animation, which is a child
                // of the dialog and would be destroyed with it.
                deleteLater();
                return;
            }
            // The entrance is over: the live panel replaces its picture, which is dropped to free
            // the memory.
            _panel->show();
            _snapshot = QPixmap();
            update();
            // Keyboard users land on the first control of the content.
            const QList<QWidget*> chain = _focusChain();
            if (!chain.isEmpty())
                chain.first()->setFocus(Qt::PopupFocusReason);
            else
                setFocus(Qt::PopupFocusReason);
        });
    }
    // Stopping midway does not emit finished, so a close during the entrance never runs the
    // entrance's last steps.
    _animation->stop();
    if (!entering) {
        // A new picture is needed, since the first one was dropped after the entrance and the
        // content may have changed since.
        _snapshot = _panel->grab();
        _panel->hide();
    } else {
        _panel->hide();
        // Controls in the hidden panel cannot take the focus, so the dialog holds it and Esc works
        // during the entrance too.
        setFocus(Qt::PopupFocusReason);
    }
    // A leave starts from the current state: closed at 0.4 of the entrance, it runs from 0.4 down
    // to 0 without a jump.
    _animation->setStartValue(entering ? 0.0 : _t);
    _animation->setEndValue(entering ? 1.0 : 0.0);
    _t = entering ? 0.0 : _t;
    _animation->start();
}

// Reaching the full duration also emits finished, so the usual final steps run: the panel appears,
// or the dialog hides and is deleted.
void OvDialog::finishAnimation() {
    if (_animation && _animation->state() == QAbstractAnimation::Running)
        _animation->setCurrentTime(_animation->duration());
}

void OvDialog::close(std::any value) {
    if (_closing)
        return;
    // Set before the focus moves and the signal goes out, as both can run code that calls close()
    // again.
    _closing = true;
    // Focus returns before the announcement, so a receiver that moves it elsewhere or opens
    // another dialog is not overruled afterwards.
    if (_previousFocus)
        _previousFocus->setFocus(Qt::PopupFocusReason);
    // Set ahead of the signal: if a receiver destroys the dialog, the destructor must not report a
    // second end.
    _emitted = true;
    // Announce first: the caller gets the value at once, the leave animation follows.
    QPointer<OvDialog> self(this);
    // A receiver may delete the window and this dialog with it. The guard is then null, and no
    // member may be touched.
    emit finished(value);
    if (self)
        _animate(false);
}

// Both effects follow _t: the barrier's own alpha is multiplied by it, and the picture gains
// opacity and size. With a start scale of 0.97, _t = 0.5 gives 0.97 + 0.03 * 0.5 = 0.985. Once the
// panel is visible it paints itself, and only the barrier is drawn here.
void OvDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QColor dim = c(barrier);
    dim.setAlphaF(dim.alphaF() * static_cast<float>(_t));
    p.fillRect(rect(), dim);
    if (!_snapshot.isNull() && !_panel->isVisible()) {
        const QRectF target = QRectF(_panel->geometry());
        const double scale = dialogStartScale + (1 - dialogStartScale) * _t;
        p.setOpacity(_t);
        // Moving the origin to the panel's centre and back makes the picture grow from its middle
        // instead of from the dialog's corner.
        p.translate(target.center());
        p.scale(scale, scale);
        p.translate(-target.center());
        p.drawPixmap(target.topLeft(), _snapshot);
    }
}

// The shadow counts as outside, since panelRect() covers just the glass. The event is accepted in
// either case, so a press does not travel on to the window underneath.
void OvDialog::mousePressEvent(QMouseEvent* event) {
    if (!panelRect().contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void OvDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OvDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize && !_closing) {
        _layout();
        // During the entrance the picture on screen still has the old size, and paintEvent() does
        // not stretch it to the panel. It is therefore taken again at the new geometry and the
        // panel hidden once more.
        if (_animation && _animation->state() == QAbstractAnimation::Running && !_panel->isVisible()) {
            _panel->show();
            _snapshot = _panel->grab();
            _panel->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Qt links the widgets of a window in a ring, so the walk starts after the panel and ends on
// returning to it. Visibility is asked relative to the panel, which keeps the answer right while
// the panel is hidden. The guard bounds the walk at 999 widgets.
QList<QWidget*> OvDialog::_focusChain() const {
    QList<QWidget*> chain;
    int guard = 0;
    for (QWidget* w = _panel->nextInFocusChain(); w && w != _panel && ++guard < 1000; w = w->nextInFocusChain()) {
        if (_panel->isAncestorOf(w) && w->isVisibleTo(_panel) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    return chain;
}

bool OvDialog::focusNextPrevChild(bool next) {
    // Tab stays inside the dialog: from the last control back to the first.
    const QList<QWidget*> chain = _focusChain();
    // Returning true claims the key as handled, so with no control to go to the focus stays where
    // it is instead of leaving the dialog.
    if (chain.isEmpty())
        return true;
    const int at = static_cast<int>(chain.indexOf(QApplication::focusWidget()));
    const int n = static_cast<int>(chain.size());
    // Adding n - 1 steps back without a negative remainder: of three controls, back from 0 gives
    // (0 + 2) % 3 = 2, and forward from 2 gives 3 % 3 = 0. When the focus is on none of them, Tab
    // takes the first and Backtab the last.
    const int target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

namespace {

class ConfirmIcon : public QWidget {
public:
    ConfirmIcon(bool danger, QWidget* parent) : QWidget(parent), _danger(danger) { setFixedSize(confirmIcon, confirmIcon); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintOvIcon(p, _danger ? OvIcon::warning : OvIcon::help, QRectF(rect()), c(_danger ? error : secondary));
    }

private:
    bool _danger;
};

// Two buttons right-aligned side by side, or under each other when they do not fit.
class ButtonRow : public QWidget {
public:
    ButtonRow(OvButton* first, OvButton* second, QWidget* parent) : QWidget(parent), _a(first), _b(second) {
        _a->setParent(this);
        _b->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setObjectName(QStringLiteral("confirmButtons"));
    }
    // An exact fit still counts as side by side: buttons of 100 and 120 with a gap of 10 need 230,
    // so 230 keeps one row and 229 stacks them.
    bool stacked(int width) const {
        return _a->sizeHint().width() + confirmButtonSpacing + _b->sizeHint().width() > width;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int h = std::max(_a->sizeHint().height(), _b->sizeHint().height());
        return stacked(width) ? _a->sizeHint().height() + confirmButtonSpacing + _b->sizeHint().height() : h;
    }
    QSize sizeHint() const override {
        // The 10000 stands for ample width, which gives the height of a single row.
        return QSize(_a->sizeHint().width() + confirmButtonSpacing + _b->sizeHint().width(), heightForWidth(10000));
    }
    QSize minimumSizeHint() const override {
        // No buttons fit side by side in width 0, so this is the stacked height, with the wider
        // button setting the width.
        return QSize(std::max(_a->sizeHint().width(), _b->sizeHint().width()), heightForWidth(0));
    }

protected:
    // Must decide through stacked() like heightForWidth(), or the buttons would not match the
    // height reserved for them. In a row 300 wide with the sizes above, the second button starts
    // at 180 and the first at 70. Stacked buttons are cut to the row's width when it is narrower
    // than they are.
    void resizeEvent(QResizeEvent*) override {
        const QSize a = _a->sizeHint(), b = _b->sizeHint();
        const int w = width();
        if (stacked(w)) {
            _a->setGeometry(w - std::min(w, a.width()), 0, std::min(w, a.width()), a.height());
            _b->setGeometry(w - std::min(w, b.width()), a.height() + confirmButtonSpacing, std::min(w, b.width()), b.height());
        } else {
            _b->setGeometry(w - b.width(), 0, b.width(), b.height());
            _a->setGeometry(w - b.width() - confirmButtonSpacing - a.width(), 0, a.width(), a.height());
        }
    }

private:
    OvButton* _a;
    OvButton* _b;
};

QWidget* confirmContent(OvDialog& dialog, const QString& title, const QString& message, const QString& confirm,
                        bool danger) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("confirmContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(confirmIconGap);
    head->addWidget(new ConfirmIcon(danger, content), 0, Qt::AlignVCenter);
    auto* titleText = new OvText(title, TextRole::title, content);
    titleText->setObjectName(QStringLiteral("confirmTitle"));
    head->addWidget(titleText, 1);
    column->addLayout(head);
    column->addSpacing(confirmMessageGap);
    auto* messageText = new OvText(message, TextRole::body, content);
    messageText->setObjectName(QStringLiteral("confirmMessage"));
    messageText->setColor(c(textMuted));
    column->addWidget(messageText);
    column->addSpacing(confirmButtonsGap);
    // The buttons' callbacks hold a guarded pointer, so a call after the dialog is gone does
    // nothing.
    QPointer<OvDialog> guard(&dialog);
    auto* cancel = new OvButton(orvik::tr("Отмена", "Cancel"), [guard] {
        if (guard)
            guard->close(false);
    }, OvButtonKind::ghost);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    auto* ok = new OvButton(confirm, [guard] {
        if (guard)
            guard->close(true);
    }, danger ? OvButtonKind::danger : OvButtonKind::primary);
    ok->setObjectName(QStringLiteral("confirmOk"));
    column->addWidget(new ButtonRow(cancel, ok, content));
    return content;
}

} // namespace

namespace {
// A dismissal carries no bool and becomes false, the same answer as Cancel. So does a null dialog.
QCoro::Task<bool> confirmResult(OvDialog* dialog) {
    const std::optional<bool> result = co_await detail::awaitDialogAs<bool>(dialog);
    co_return result.value_or(false);
}
} // namespace

namespace detail {
// With no dialog there is no signal to wait for, so the empty value comes back at once instead of
// the caller waiting forever.
QCoro::Task<std::any> awaitDialog(OvDialog* dialog) {
    if (!dialog)
        co_return std::any();
    // The relay resumes this coroutine from inside its own event, so it must not die with
    // the frame during that event: deleteLater.
    struct Later {
        void operator()(QObject* o) const { o->deleteLater(); }
    };
    std::unique_ptr<OvDialogRelay, Later> relay(new OvDialogRelay);
    // Direct, so the value reaches the relay within the emit itself, also when that emit comes
    // from the dialog's destructor.
    QObject::connect(dialog, &OvDialog::finished, relay.get(), &OvDialogRelay::done, Qt::DirectConnection);
    const std::any value = co_await qCoro(relay.get(), &OvDialogRelay::done);
    co_return value;
}
} // namespace detail

QCoro::Task<bool> showOvConfirm(QWidget* context, const QString& title, const QString& message, const QString& confirm,
                                bool danger) {
    // Capturing by reference is sound here because open() runs the builder before it returns and
    // does not store it.
    OvDialog* dialog = OvDialog::open(context, [&](OvDialog& d) {
        return confirmContent(d, title, message, confirm, danger);
    });
    return confirmResult(dialog);
}

} // namespace orvik
