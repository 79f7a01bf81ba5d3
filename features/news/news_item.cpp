/*
 * Draws one feed entry and keeps it up to date without rebuilding it. The constructor makes empty
 * texts, and sync fills them from a NewsEntry, touching only what differs, so it can be called
 * again for the same entry at little cost. The accessible interface reads its name from those same
 * texts when asked, which keeps it in step with the last sync.
 */
#include "features/news/news_item.h"

#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/orvik_mark.h"
#include "core/ui/ov_sync.h"
#include "core/ui/ov_text.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvik {

using namespace OvMetrics;

namespace {

class NewsItemAccessible : public QAccessibleWidget {
public:
    explicit NewsItemAccessible(NewsItem* item) : QAccessibleWidget(item, QAccessible::ListItem) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<NewsItem*>(widget())->accessibleLabel();
        return QAccessibleWidget::text(t);
    }
};

// Returning null for other objects lets Qt go on to the other installed factories.
QAccessibleInterface* newsFactory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<NewsItem*>(object))
        return new NewsItemAccessible(item);
    return nullptr;
}

// Called by every NewsItem constructor; the static flag lets only the first call register the
// factory.
void installNewsAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(newsFactory);
    }
}

} // namespace

QString newsMetaLine(const NewsEntry& entry) {
    QStringList parts;
    if (entry.date)
        parts << newsDate(*entry.date);
    if (entry.both)
        parts << tr("Windows и Android", "Windows and Android");
    else
        parts << (entry.platform == QLatin1String("windows") ? QStringLiteral("Windows") : QStringLiteral("Android"));
    // The separator goes only between parts, so an entry without a date reads just "Windows", with
    // no dot in front.
    return parts.join(QStringLiteral(" · "));
}

NewsItem::NewsItem(QWidget* parent) : QWidget(parent) {
    installNewsAccessibility();
    setObjectName(QStringLiteral("newsItem"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, newsItemPaddingV, 0, newsItemPaddingV);
    _row->setSpacing(newsIconGap);
    _icon = new OrvikMark(newsIcon, OvVessel::none, this);
    _icon->setObjectName(QStringLiteral("newsIcon"));
    _row->addWidget(_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    _title = new OvText({}, TextRole::bodyStrong, this);
    _title->setObjectName(QStringLiteral("newsTitle"));
    _meta = new OvText({}, TextRole::captionFigures, this);
    _meta->setObjectName(QStringLiteral("newsMeta"));
    // The changelog rows get a box and a column of their own, so sync can add and delete them
    // without disturbing the title and the meta line.
    _linesBox = new QWidget(this);
    _linesColumn = new QVBoxLayout(_linesBox);
    _linesColumn->setContentsMargins(0, 8, 0, 0);
    _linesColumn->setSpacing(programParagraphGap);
    column->addWidget(_title);
    column->addWidget(_meta);
    column->addWidget(_linesBox);
    _row->addLayout(column, 1);
}

void NewsItem::sync(const NewsEntry& entry, bool phone) {
    const int gap = phone ? newsIconGapPhone : newsIconGap;
    if (_row->spacing() != gap)
        _row->setSpacing(gap);
    if (_icon->vessel() != vesselOf(entry.product.id))
        _icon->setVessel(vesselOf(entry.product.id));
    setTextIfChanged(_title, entry.product.name + QLatin1Char(' ') + entry.version.toString());
    setTextIfChanged(_meta, newsMetaLine(entry));
    QStringList lines = isEn() ? entry.product.changelogEn : entry.product.changelogRu;
    // From here on there is at least one line: an empty changelog in the current language gets the
    // general sentence.
    if (lines.isEmpty())
        lines << orvik::tr("Исправления и улучшения.", "Fixes and improvements.");
    // _lineTexts starts empty and lines never is, so the first sync always goes on to build the
    // rows.
    if (lines == _lineTexts)
        return;
    _lineTexts = lines;
    // Rows are reused from the top: going from four lines to two deletes the last two, and going
    // from one to three keeps the first and adds two. Deleting a widget also takes it out of its
    // layout.
    while (_lines.size() > lines.size())
        delete _lines.takeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Rows are appended in order, so an index equal to the size means that this row is still
        // to be made; after this block _lines[i] exists.
        if (i == _lines.size()) {
            auto* line = new OvText({}, TextRole::body, _linesBox);
            line->setObjectName(QStringLiteral("newsLine"));
            line->setColor(OvColor::c(OvColor::textMuted));
            _linesColumn->addWidget(line);
            _lines << line;
        }
        setTextIfChanged(_lines[i], lines[i]);
    }
}

QString NewsItem::accessibleLabel() const { return _title->text() + QStringLiteral(", ") + _meta->text(); }

void NewsItem::paintEvent(QPaintEvent*) {
    // NewsPage sets this flag directly and then asks for a repaint; it is on for every item but
    // the first in the feed.
    if (!_divider)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), OvColor::c(OvColor::listDivider));
}

} // namespace orvik
