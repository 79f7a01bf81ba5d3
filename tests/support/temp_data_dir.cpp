/*
 * Moves the static state of AppPaths and AppSettings to a temporary folder for one test. The
 * variable is set first and AppPaths reset before init, so that init runs against the new folder.
 */
#include "tests/support/temp_data_dir.h"

#include "core/l10n/app_settings.h"
#include "core/system/app_paths.h"

#include <QCoro/QCoroTask>

namespace orvik::test {

TempDataDir::TempDataDir()
    : _oldLocalAppData(qgetenv("LOCALAPPDATA")), _hadLocalAppData(qEnvironmentVariableIsSet("LOCALAPPDATA")) {
    qputenv("LOCALAPPDATA", _dir.path().toUtf8());
    AppPaths::_resetForTests();
    QCoro::waitFor(AppPaths::init());
    AppSettings::instance()._resetForTests();
}

// qgetenv gives an empty array for an unset variable too, so the flag decides between restoring
// and unsetting.
TempDataDir::~TempDataDir() {
    AppPaths::_resetForTests();
    AppSettings::instance()._resetForTests();
    if (_hadLocalAppData)
        qputenv("LOCALAPPDATA", _oldLocalAppData);
    else
        qunsetenv("LOCALAPPDATA");
}

QString TempDataDir::dataDir() const { return AppPaths::dataDir(); }

QString TempDataDir::file(const QString& name) const { return AppPaths::join(AppPaths::dataDir(), name); }

} // namespace orvik::test
