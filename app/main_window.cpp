/*
 * Holds the hub's one top-level window and the single widget that fills it. The window is made on
 * first use; applyOptions prepares it before it is shown, and setContent and each resize keep the
 * content at the window's full size. Closing does not delete the window, but an accepted close
 * ends the event loop.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace orvik {
namespace {
MainWindow* g_window = nullptr;
}

MainWindow& MainWindow::instance() {
    if (!g_window)
        g_window = new MainWindow();
    return *g_window;
}

bool MainWindow::exists() { return g_window != nullptr; }

MainWindow::MainWindow() : QWidget(nullptr) {
    setObjectName(QStringLiteral("mainWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Clears the pointer however the window is destroyed, so exists() stays truthful and
    // instance() would make a new one.
    connect(this, &QObject::destroyed, [] { g_window = nullptr; });
}

void MainWindow::applyOptions(const WindowOptions& o) {
    setWindowTitle(o.title);
    if (o.titleBarHidden)
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Window);
    QPalette p = palette();
    p.setColor(QPalette::Window, o.background);
    setPalette(p);
    setAutoFillBackground(true);
    setMinimumSize(o.minimumSize);
    resize(o.size.expandedTo(o.minimumSize));
    if (o.centered) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // Uses the size set just above: a 1280x800 window in a 1920x1040 area at 0,0 lands at
            // 320,120.
            QRect frame(QPoint(), size());
            frame.moveCenter(area.center());
            move(frame.topLeft());
        }
    }
}

void MainWindow::setContent(QWidget* content) {
    if (_content == content)
        return;
    if (_content)
        _content->deleteLater();
    _content = content;
    if (_content) {
        // setParent() hides the widget, so show() has to follow.
        _content->setParent(this);
        _content->setGeometry(rect());
        _content->show();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_content)
        _content->setGeometry(rect());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Nothing intercepted the close: there is nowhere to hide to, so the hub ends.
    if (event->isAccepted())
        QCoreApplication::exit(0);
}

} // namespace orvik
