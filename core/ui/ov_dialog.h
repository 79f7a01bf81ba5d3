#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace orvik {

class GlassPanel;

// A modal dialog over its window: a dimming barrier and a centred glass panel with the
// content. A click outside the panel or Esc dismisses it; the content closes it with a
// value. Enters and leaves with a fade and a scale from 0.97 to 1.
class OvDialog : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(OvDialog&)>;

    // Opens a dialog over the context's window; none without a context.
    static OvDialog* open(QWidget* context, const Builder& builder);

    // Closes the dialog with a value / with none. Later calls do nothing.
    void close(std::any value);
    void dismiss() { close(std::any()); }
    bool isClosing() const { return _closing; }

    GlassPanel* panel() const { return _panel; }
    QWidget* content() const { return _content; }
    // Where the panel's glass lies, in the dialog's coordinates.
    QRect panelRect() const;
    // Jumps to the end of a running enter or leave animation.
    void finishAnimation();

signals:
    // Emitted once: with the content's value, or an empty std::any when dismissed.
    void finished(const std::any& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    explicit OvDialog(QWidget* window);
    ~OvDialog() override;
    void _build(const Builder& builder);
    void _layout();
    void _animate(bool entering);
    QList<QWidget*> _focusChain() const;

    QWidget* _window;
    GlassPanel* _panel = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _content = nullptr;
    QPointer<QWidget> _previousFocus;
    QVariantAnimation* _animation = nullptr;
    QPixmap _snapshot;
    double _t = 1;
    bool _closing = false;
    bool _emitted = false;
};

// Carries a dialog's end to its awaiting caller; it outlives the dialog, so the answer
// arrives even when the dialog is destroyed with its window.
class OvDialogRelay : public QObject {
    Q_OBJECT
signals:
    void done(const std::any& value);
};

namespace detail {
// The coroutines take only a pointer: the builder and the texts are used up before the
// first suspension, so no frame holds them.
QCoro::Task<std::any> awaitDialog(OvDialog* dialog);

template <typename T>
QCoro::Task<std::optional<T>> awaitDialogAs(OvDialog* dialog) {
    const std::any value = co_await awaitDialog(dialog);
    if (const T* result = std::any_cast<T>(&value))
        co_return *result;
    co_return std::nullopt;
}
} // namespace detail

// Shows a dialog whose content closes it with a T; none when dismissed. The dialog is
// open when this returns.
template <typename T>
QCoro::Task<std::optional<T>> showOvDialog(QWidget* context, const OvDialog::Builder& builder) {
    return detail::awaitDialogAs<T>(OvDialog::open(context, builder));
}

// Asks a yes/no question; true only when the confirming button was pressed.
QCoro::Task<bool> showOvConfirm(QWidget* context, const QString& title, const QString& message, const QString& confirm,
                                bool danger = false);

} // namespace orvik
