#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace orvik {

// The desktop's notification service as the background uses it: one notification at a
// time (a new one replaces the hub's previous one), a click on any of them is reported.
class Notifier {
public:
    virtual ~Notifier() = default;

    // Prepares the service; false when the desktop has none. `onActivated` runs on the UI
    // thread whenever the user clicks one of the hub's notifications.
    virtual bool init(std::function<void()> onActivated) = 0;
    // May fail by throwing; the caller swallows it.
    virtual void show(const QString& title, const QString& body) = 0;
};

// The notification service of this operating system: org.freedesktop.Notifications over
// D-Bus on Linux, Windows toast notifications on Windows. `iconPath` is an image file of
// the hub's icon (may be empty).
std::unique_ptr<Notifier> makeSystemNotifier(const QString& iconPath);

} // namespace orvik
