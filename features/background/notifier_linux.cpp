/*
 * Sends the hub's notifications through the desktop's D-Bus notification server. Availability is
 * checked once in init, which also wires clicks to the caller's callback; show then passes each
 * text on with a translated button label.
 */
#include "core/l10n/l10n.h"
#include "features/background/notifier.h"
#include "platform/linux/freedesktop_notifications.h"

namespace orvik {
namespace {

class LinuxNotifier : public Notifier {
public:
    explicit LinuxNotifier(const QString& iconPath) : _server(QStringLiteral("Orvik Hub"), iconPath) {}

    bool init(std::function<void()> onActivated) override {
        if (!_server.available())
            return false;
        // The server object is also the connection's context, so the callback is dropped together
        // with it.
        QObject::connect(&_server, &FreedesktopNotifications::activated, &_server, std::move(onActivated));
        return true;
    }

    void show(const QString& title, const QString& body) override {
        _server.notify(title, body, tr("Открыть", "Open"));
    }

private:
    FreedesktopNotifications _server;
};

} // namespace

std::unique_ptr<Notifier> makeSystemNotifier(const QString& iconPath) {
    return std::make_unique<LinuxNotifier>(iconPath);
}

} // namespace orvik
