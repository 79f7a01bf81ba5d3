/*
 * Names the autostart row after logging in, in Russian or English.
 */
#include "features/settings/settings_wording.h"

#include "core/l10n/l10n.h"

namespace orvik {

QString autostartRowTitle() { return tr("Запускать при входе в систему", "Start when I log in"); }

} // namespace orvik
