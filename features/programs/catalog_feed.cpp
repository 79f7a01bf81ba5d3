/*
 * Wraps a catalog service in two callbacks that hold just its address, so the service must outlive
 * any use of the feed.
 */
#include "features/programs/catalog_feed.h"

#include "core/catalog/catalog_service.h"

namespace orvik {

CatalogFeed CatalogFeed::of(CatalogService& service) {
    CatalogService* s = &service;
    return CatalogFeed{[s] { return s->catalog(); },
                       [s](QObject* context, std::function<void()> onChange) {
                           QObject::connect(s, &CatalogService::changed, context, std::move(onChange));
                       }};
}

} // namespace orvik
