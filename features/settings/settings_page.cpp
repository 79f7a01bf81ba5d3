#include "features/settings/settings_page.h"

#include "core/l10n/l10n.h"
#include "features/common/page_frame.h"

namespace orvik {

QWidget* createSettingsPage(QWidget* parent) { return new PageFrame(tr("Настройки", "Settings"), {}, {}, parent); }

} // namespace orvik
