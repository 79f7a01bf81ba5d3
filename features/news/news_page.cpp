#include "features/news/news_page.h"

#include "core/l10n/l10n.h"
#include "features/common/page_frame.h"

namespace orvik {

QWidget* createNewsPage(QWidget* parent) { return new PageFrame(tr("Новости", "News"), {}, {}, parent); }

} // namespace orvik
