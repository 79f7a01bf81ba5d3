#include "features/programs/programs_page.h"

#include "core/l10n/l10n.h"
#include "features/common/page_frame.h"

namespace orvik {

QWidget* createProgramsPage(QWidget* parent) { return new PageFrame(tr("Программы", "Apps"), {}, {}, parent); }

} // namespace orvik
