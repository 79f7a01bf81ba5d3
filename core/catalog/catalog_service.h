#pragma once

#include "core/catalog/catalog.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace orvik {

// The process-wide owner of the current catalog: loads the verified cache at start,
// refreshes from the vendor's download area on demand and caches what it accepted.
// Every accepted catalog is a new object, so listeners can tell a new one by identity.
class CatalogService : public QObject {
    Q_OBJECT
public:
    static CatalogService& instance();
    explicit CatalogService(QObject* parent = nullptr);

    // The cached pair, verified; any failure leaves the service without a catalog, silently.
    QCoro::Task<> loadCache();
    // Fetches both files, verifies and caches them. Never fails; a call while a refresh
    // runs returns at once.
    QCoro::Task<> refresh();

    std::shared_ptr<const Catalog> catalog() const { return _catalog; }
    std::optional<QDateTime> checkedAt() const { return _checkedAt; }
    // The user-facing text of the last failed refresh, in the language of that moment.
    std::optional<QString> error() const { return _error; }
    bool loading() const { return _loading; }

    // Deadline of each of the two requests of a refresh.
    std::chrono::milliseconds requestDeadline() const { return _requestDeadline; }
    void setRequestDeadline(std::chrono::milliseconds d) { _requestDeadline = d; }

signals:
    // After loading turns true, after it turns false again, and after the cache supplied a
    // catalog.
    void changed();

private:
    QNetworkAccessManager _client;
    std::shared_ptr<const Catalog> _catalog;
    std::optional<QDateTime> _checkedAt;
    std::optional<QString> _error;
    bool _loading = false;
    std::chrono::milliseconds _requestDeadline = std::chrono::seconds(20);
};

} // namespace orvik
