#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>

class QWidget;

namespace orvik {

// Start-up hooks that belong to the host: called with the native window handle once
// the main window exists.
struct HostHooks {
    std::function<void(void*)> windowCreated;
};

// True when the arguments hold exactly "--minimized" (case-sensitive, any position).
bool minimizedFlag(const QStringList& args);

// The module's entry routine: brings the process-wide objects up in their fixed order,
// configures the main window and runs the root view. Completes when the root view has
// been handed to the toolkit.
QCoro::Task<> hubMain(QStringList args, HostHooks hooks = {});

} // namespace orvik
