#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvik {

class OvButton;

// The optional action of a toast: a label and what it does.
struct OvToastAction {
    QString label;
    std::function<void()> onPressed;
};

// One toast on screen: icon, message and the optional action on a floating panel.
class OvToast : public QWidget {
    Q_OBJECT
public:
    OvToast(const QString& message, std::optional<OvToastAction> action, bool error, QWidget* parent);
    QString message() const { return _message; }
    bool isError() const { return _error; }
    int durationMs() const;
    OvButton* actionButton() const { return _action; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _message;
    bool _error;
    OvButton* _action = nullptr;
};

// The toast host of one window (the root view installs it): shows one toast at a time at
// the bottom, centred; a new toast replaces the one on screen.
class OvToastHost : public QObject {
    Q_OBJECT
public:
    // The window's host, created on the first call.
    static OvToastHost* install(QWidget* window);
    // The host of the context's window, or none.
    static OvToastHost* of(const QWidget* context);

    // Toast width for a window width: the width less 24, within 200..520.
    static int widthFor(int windowWidth);

    void show(const QString& message, std::optional<OvToastAction> action = std::nullopt, bool error = false);
    void dismiss();
    OvToast* current() const { return _toast; }
    // Room kept free under the toast (e.g. a bottom navigation bar), in logical pixels.
    void setBottomInset(int inset);
    // Milliseconds left before the current toast hides itself; -1 without one.
    int remainingMs() const { return _toast ? _timer.remainingTime() : -1; }

signals:
    void toastChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OvToastHost(QWidget* window);
    void _place();
    QWidget* _window;
    QPointer<OvToast> _toast;
    QTimer _timer;
    int _bottomInset = 0;
};

// Shows a toast in the context's window; nothing happens when that window has no toast host.
void showOvToast(const QWidget* context, const QString& message, std::optional<OvToastAction> action = std::nullopt,
                 bool error = false);

} // namespace orvik
