#include "features/status/status_page.h"

#include "core/l10n/l10n.h"
#include "features/common/page_frame.h"

namespace orvik {

QWidget* createStatusPage(QWidget* parent) { return new PageFrame(tr("Состояние", "Status"), {}, {}, parent); }

} // namespace orvik
