#pragma once

// Windows toast notifications for an unpackaged desktop program: the application user
// model id "Orvik.OrvikHub", the hub's toast activator class, one toast at a time (tag
// "1"). The Windows Runtime is reached through combase.dll, opened by name at run time,
// so a system without it (or Wine) fails initialisation cleanly. Windows only.

#include <functional>
#include <string>

namespace orvik::win32 {

class ToastService {
public:
    ToastService();
    ~ToastService();
    ToastService(const ToastService&) = delete;
    ToastService& operator=(const ToastService&) = delete;

    // Initialises the Windows Runtime on this thread, sets the process's application user
    // model id, registers it for the current user and registers the activator class, then
    // makes the toast notifier. False (and not ready) when any step fails; `lastError`
    // says which. `onActivated` runs on a COM thread with the toast's launch argument
    // whenever the user clicks one of the hub's toasts.
    bool initialize(const std::wstring& appName, std::function<void(const std::wstring& args)> onActivated);
    bool ready() const { return _ready; }
    // Shows a toast with the title and body; false when not ready or Windows refused it.
    bool show(const std::wstring& title, const std::wstring& body);
    const std::string& lastError() const { return _lastError; }

private:
    struct Impl;
    Impl* _impl;
    bool _ready = false;
    std::string _lastError;
};

} // namespace orvik::win32
