#pragma once

#include "core/catalog/catalog.h"

#include <QObject>

#include <functional>
#include <memory>

namespace orvik {

class CatalogService;

// Where the programs controller reads the current catalog and hears of its changes: the
// catalog service in the hub, a stand-in in tests.
struct CatalogFeed {
    std::function<std::shared_ptr<const Catalog>()> current;
    // Calls `onChange` (in `context`'s lifetime) after each notification of the source.
    std::function<void(QObject* context, std::function<void()> onChange)> listen;

    static CatalogFeed of(CatalogService& service);
};

} // namespace orvik
