/*
 * Shows the hub's notifications as Windows toasts and brings clicks back to the UI thread. The
 * callback given to init is kept in shared ownership and posted to the application's event loop.
 */
#include "features/background/notifier.h"
#include "platform/win32/toast_service.h"
#include "platform/win32/toast_xml.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace orvik {
namespace {

class ToastNotifier : public Notifier {
public:
    bool init(std::function<void()> onActivated) override {
        // Both the service's handler and a call already queued share this function, so it stays
        // alive until the last of them is done.
        auto target = std::make_shared<std::function<void()>>(std::move(onActivated));
        // Windows reports the click on a COM thread: the hub's work belongs on the UI thread.
        return _service.initialize(win32::kToastAppName,
                                   [target](const std::wstring&) {
                                       QMetaObject::invokeMethod(
                                           qApp, [target] { (*target)(); }, Qt::QueuedConnection);
                                   });
    }

    void show(const QString& title, const QString& body) override {
        _service.show(title.toStdWString(), body.toStdWString());
    }

private:
    win32::ToastService _service;
};

} // namespace

// The icon path is not used for toasts.
std::unique_ptr<Notifier> makeSystemNotifier(const QString&) { return std::make_unique<ToastNotifier>(); }

} // namespace orvik
