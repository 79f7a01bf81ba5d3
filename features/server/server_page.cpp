#include "features/server/server_page.h"

#include "core/l10n/l10n.h"
#include "features/common/page_frame.h"

namespace orvik {

QWidget* createServerPage(QWidget* parent) { return new PageFrame(tr("Сервер", "Server"), {}, {}, parent); }

} // namespace orvik
