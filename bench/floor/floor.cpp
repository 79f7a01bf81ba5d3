// The floor every start-up and memory figure is measured against: the least a Qt Widgets
// program can be while looking like the hub's window. Frameless 1280 x 800, the hub's
// surface colour, shown; with --minimized nothing is shown; with --tray a tray icon.
//   bench_floor [--minimized] [--tray]

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

class Window : public QWidget {
public:
    Window() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
        setWindowTitle(QStringLiteral("floor"));
        resize(1280, 800);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x0A, 0x00, 0x04));
        p.setPen(QColor(0xF5, 0xE6, 0xEA));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Orvik Hub"));
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    Window window;
    QSystemTrayIcon* tray = nullptr;
    if (args.contains(QStringLiteral("--tray"))) {
        QPixmap pixmap(32, 32);
        pixmap.fill(QColor(0xC2, 0x1E, 0x4A));
        tray = new QSystemTrayIcon(QIcon(pixmap), &app);
        tray->setToolTip(QStringLiteral("floor"));
        tray->show();
    }
    if (!args.contains(QStringLiteral("--minimized")))
        window.show();
    return app.exec();
}
