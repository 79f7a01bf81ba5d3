/*
 * Keeps the feed's widgets in step with the catalog. The constructor, the catalog's changed signal
 * and a switch of layout class all lead to _sync, which picks the view to show, gives each entry a
 * key, drops the items whose key is gone, then creates, moves and updates the rest. _items finds a
 * widget by key, while _order holds the same widgets as displayed.
 */
#include "features/news/news_page.h"

#include "core/catalog/catalog_service.h"
#include "core/l10n/l10n.h"
#include "core/ui/ov_empty_state.h"
#include "core/ui/ov_layout.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_sync.h"
#include "core/ui/ov_text.h"
#include "features/news/news_item.h"

#include <QSet>
#include <QVBoxLayout>

namespace orvik {
QWidget* createNewsPage(QWidget* parent) { return new NewsPage(CatalogService::instance(), parent); }

NewsPage::NewsPage(CatalogService& catalog, QWidget* parent)
    : PageFrame(orvik::tr("Новости", "News"),
                orvik::tr("Что изменилось в программах Orvik.", "What changed in Orvik apps."), {}, parent),
      _catalog(catalog) {
    setObjectName(QStringLiteral("newsPage"));
    auto* column = static_cast<QVBoxLayout*>(content()->layout());
    // The views go in behind the frame's children gap, so PageFrame's _gapIndex stays valid.
    int at = column->count() - 1; // before the closing stretch

    _loading = new OvLoading();
    _loading->setObjectName(QStringLiteral("newsLoading"));
    _loading->setMinimumHeight(200);
    _loading->setParent(content());
    column->insertWidget(at++, _loading);

    _empty = new OvEmptyState(OvIcon::article, orvik::tr("Новостей пока нет", "No news yet"), {});
    _empty->setObjectName(QStringLiteral("newsEmpty"));
    _empty->setParent(content());
    column->insertWidget(at++, _empty);

    _feed = new QWidget(content());
    _feed->setObjectName(QStringLiteral("newsFeed"));
    _feedColumn = new QVBoxLayout(_feed);
    _feedColumn->setContentsMargins(0, 0, 0, 0);
    _feedColumn->setSpacing(0);
    column->insertWidget(at++, _feed);

    connect(&_catalog, &CatalogService::changed, this, &NewsPage::_sync);
    // Must be known before the first _sync, which passes it on to every item.
    _phone = layoutOf(this) == OvLayout::phone;
    _sync();
}

// Also true during a reload while the old feed is still on screen.
bool NewsPage::pageBusy() const { return _catalog.loading(); }

void NewsPage::_sync() {
    const auto catalog = _catalog.catalog();
    // The loading view is only for the time before there is a catalog; during a reload the feed
    // stays.
    setShown(_loading, !catalog && _catalog.loading());
    setShown(_empty, !catalog && !_catalog.loading());
    if (auto* message = _empty->findChild<OvText*>(QStringLiteral("emptyMessage")))
        message->setText(_catalog.error().value_or(orvik::tr("Каталог ещё не загружен.", "The catalog is not loaded yet.")));

    const std::vector<NewsEntry> entries = newsEntries(catalog.get(), true);
    QStringList keys;
    QMap<QString, int> seen;
    for (const NewsEntry& e : entries) {
        const QString base = e.product.id + QLatin1Char('/') + e.platform;
        // Numbers repeated keys so that each entry has its own widget: a second "x/windows"
        // becomes "x/windows#2". Without this two entries would share one item.
        const int n = seen[base]++;
        keys << (n == 0 ? base : base + QLatin1Char('#') + QString::number(n + 1));
    }
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    // Stale items leave the column before the ordering pass, because that pass compares column
    // positions with entry indexes.
    for (auto it = _items.begin(); it != _items.end();) {
        if (!wanted.contains(it.key())) {
            // Later: the row may be the one whose action led here.
            _feedColumn->removeWidget(it.value());
            // The widget lives on until the event loop deletes it, so it is hidden to vanish from
            // the feed now.
            it.value()->hide();
            it.value()->deleteLater();
            it = _items.erase(it);
        } else {
            ++it;
        }
    }
    QList<NewsItem*> order;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        NewsItem* item = _items.value(keys[i]);
        if (!item) {
            item = new NewsItem(_feed);
            _items.insert(keys[i], item);
        }
        // Places before i are already right, so only an item out of place moves: one at 2 that
        // belongs at 0 is taken out and put in front. A new item has index -1 and is always
        // inserted.
        if (_feedColumn->indexOf(item) != i) {
            _feedColumn->removeWidget(item);
            _feedColumn->insertWidget(int(i), item);
        }
        item->sync(entries[size_t(i)], _phone);
        if (item->_divider != (i > 0)) {
            item->_divider = i > 0;
            item->update();
        }
        // An item created under a feed that is already visible starts hidden.
        if (!item->isVisibleTo(_feed))
            item->show();
        order << item;
    }
    _order = order;
    setShown(_feed, !entries.empty());
}

void NewsPage::resizeEvent(QResizeEvent* event) {
    PageFrame::resizeEvent(event);
    const bool phone = layoutOf(this) == OvLayout::phone;
    // Resizing within one layout class leaves the items alone.
    if (phone != _phone) {
        _phone = phone;
        _sync();
    }
}

} // namespace orvik
