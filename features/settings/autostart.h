#pragma once

#include "core/install/win32_registry.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvik {

// Starts the hub with the user's session, minimized to the tray. On Windows one value,
// "OrvikHub", under the current user's Run key; elsewhere an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/orvik-hub.desktop.
class Autostart {
public:
    // `executablePath`: the running program, resolved once (empty: the application's own file).
    explicit Autostart(QString executablePath = QString(),
                       std::shared_ptr<const Win32Registry> registry = Win32Registry::system());

    static Autostart& instance();

    // The quoted executable path, one space, "--minimized".
    QString command() const;
    // Whether an entry is there; none when it cannot be read. An entry left by an older
    // installation at another path still counts.
    std::optional<bool> isEnabled() const;
    // True when the entry now matches `enable`; never raises.
    bool set(bool enable) const;

    const QString& executablePath() const { return _executablePath; }

private:
    QString _executablePath;
    std::shared_ptr<const Win32Registry> _registry;
};

} // namespace orvik
