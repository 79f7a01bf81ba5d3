#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

namespace orvik {

// What start-up asks of the main window (logical pixels).
struct WindowOptions {
    QSize size{1280, 800};
    QSize minimumSize{960, 640};
    bool centered = true;
    QColor background{0x0A, 0x00, 0x04};
    bool titleBarHidden = true;
    QString title = QStringLiteral("Orvik Hub");
};

// The hub's one top-level window. Frameless: the shell draws its own title bar.
// A close request that reaches the window ends the hub (exit code 0); whoever keeps the
// hub running without its window (the tray) intercepts QEvent::Close with an event
// filter on this window.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static MainWindow& instance();
    static bool exists();

    void applyOptions(const WindowOptions& options);
    // The root view; replaces the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindow();
    QWidget* _content = nullptr;
};

} // namespace orvik
