#pragma once

#include "core/catalog/catalog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace orvik {

class Programs;

// What the Apps screen's buttons start. Each takes the widget it was pressed in: a toast is
// shown only while that widget still exists (the page goes away on a tab switch).

// Install or update; on success a toast with "Open".
QCoro::Task<> runInstallFlow(QPointer<QWidget> context, QPointer<Programs> programs, CatalogProduct product);
// Launch; a failure shows an error toast.
QCoro::Task<> runLaunchFlow(QPointer<QWidget> context, QPointer<Programs> programs, CatalogProduct product);
// Ask in a danger confirmation, then uninstall; a failure shows an error toast.
QCoro::Task<> runRemoveFlow(QPointer<QWidget> context, QPointer<Programs> programs, CatalogProduct product);

// The update block's button.
enum class UpdatePress { single, hub, all };
QCoro::Task<> runUpdatePress(QPointer<QWidget> block, QPointer<Programs> programs, UpdatePress press,
                             CatalogProduct product);

// Starts a flow without waiting for it (the task frees itself when done).
void startFlow(QCoro::Task<> task);

} // namespace orvik
