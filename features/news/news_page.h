#pragma once

#include "features/common/hub_page.h"
#include "features/common/page_frame.h"
#include "features/news/news_entries.h"

#include <QList>
#include <QMap>

class QVBoxLayout;
class QWidget;

namespace orvik {

class CatalogService;
class NewsItem;
class OvEmptyState;
class OvLoading;

// The page of its tab, handed to the shell through the page registry.
QWidget* createNewsPage(QWidget* parent);

// The News tab: the feed built from the changelogs of the catalog, newest first. Items are
// kept by product and platform, so a new catalog updates them in place.
class NewsPage : public PageFrame, public HubPage {
    Q_OBJECT
public:
    explicit NewsPage(CatalogService& catalog, QWidget* parent = nullptr);

    // While the catalog loads.
    bool pageBusy() const override;

    OvLoading* loadingView() const { return _loading; }
    OvEmptyState* emptyView() const { return _empty; }
    // In display order.
    QList<NewsItem*> items() const { return _order; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _sync();

    CatalogService& _catalog;
    bool _phone = false;
    OvLoading* _loading;
    OvEmptyState* _empty;
    QWidget* _feed;
    QVBoxLayout* _feedColumn;
    QMap<QString, NewsItem*> _items;
    QList<NewsItem*> _order;
};

} // namespace orvik
