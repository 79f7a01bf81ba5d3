#include "app/root_view.h"

#include "app/main_window.h"
#include "core/theme/shape_cache.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_text.h"

#include <QBackingStore>
#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvik {

namespace {

class RootViewKeeper : public QObject {
public:
    RootViewKeeper(MainWindow& window, std::function<QWidget*()> make)
        : QObject(&window), _window(window), _make(std::move(make)) {
        window.installEventFilter(this);
        if (window.isVisible())
            _build();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window being destroyed is no longer a MainWindow (its last hide comes from the
        // QWidget part): nothing to keep then.
        auto* window = watched == &_window ? qobject_cast<MainWindow*>(watched) : nullptr;
        if (window) {
            // Show comes before the window's first paint, so the view is there for it.
            if (event->type() == QEvent::Show) {
                _restoreBackingStore();
                if (!window->content())
                    _build();
            }
            // A spontaneous hide is the window system's (minimising); ours means hidden.
            else if (event->type() == QEvent::Hide && !event->spontaneous() && !window->isVisible()) {
                window->setContent(nullptr);
                _dropBackingStore();
                OvText::dropLayoutCache();
                OvButton::dropGlowCache();
                dropShapeCache();
                _trimHeapSoon();
            }
        }
        return false;
    }

private:
    void _build() { _window.setContent(_make()); }

    // The window's pixels (a full-size image shared with the display server) are not
    // needed while it is hidden: shrink them now, and size them back when it shows.
    void _dropBackingStore() {
        QBackingStore* store = _window.backingStore();
        if (!store || store->size().width() <= 1)
            return;
        store->resize(QSize(1, 1));
        store->beginPaint(QRegion(0, 0, 1, 1));
        store->endPaint();
    }
    // The discarded pages leave freed heap behind that the allocator keeps; once they are
    // gone (deferred deletion), hand it back to the system.
    void _trimHeapSoon() {
#ifdef __GLIBC__
        QTimer::singleShot(1000, this, [] { malloc_trim(0); });
#endif
    }
    void _restoreBackingStore() {
        QBackingStore* store = _window.backingStore();
        if (store && store->size() != _window.size())
            store->resize(_window.size());
    }

    MainWindow& _window;
    std::function<QWidget*()> _make;
};

} // namespace

void keepRootViewWhileShown(MainWindow& window, std::function<QWidget*()> make) {
    new RootViewKeeper(window, std::move(make));
}

namespace {
// A widget's paint event comes inside the repaint that then flushes the frame: a zero
// timer started there fires once the frame is out.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QTimer& timer) : _timer(timer) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            _timer.start(0);
        return false;
    }

private:
    QTimer& _timer;
};
} // namespace

QCoro::Task<> widgetPainted(QWidget* widget, int timeoutMs) {
    QTimer timer;
    timer.setSingleShot(true);
    PaintWatch watch(timer);
    const QPointer<QWidget> guard(widget);
    widget->installEventFilter(&watch);
    timer.start(timeoutMs);
    co_await timer;
    if (guard)
        guard->removeEventFilter(&watch);
}

} // namespace orvik
