/*
 * Names the autostart row after starting with Windows, in Russian or English.
 */
#include "features/settings/settings_wording.h"

#include "core/l10n/l10n.h"

namespace orvik {

QString autostartRowTitle() { return tr("Запускать вместе с Windows", "Start with Windows"); }

} // namespace orvik
