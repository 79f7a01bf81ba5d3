#include "core/catalog/catalog_service.h"

#include "core/catalog/catalog_rejected.h"
#include "core/catalog/verify_catalog.h"
#include "core/l10n/l10n.h"
#include "core/system/app_paths.h"
#include "core/system/endpoints.h"
#include "core/system/files.h"
#include "core/system/http.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace orvik {
namespace {

const QString kCatalogFile = QStringLiteral("catalog.json");
const QString kSignatureFile = QStringLiteral("catalog.json.sig");

QString cachePath(const QString& name) { return AppPaths::join(AppPaths::dataDir(), name); }

// A refresh that failed for a reason other than a rejection (never shown to the user).
class RefreshFailed : public HubError {
public:
    using HubError::HubError;
};

// A 200 whose body arrived whole (an exchange cut off mid-body still carries its status).
bool complete200(const HttpResponse& r) {
    return r.answered() && r.status == 200 && r.error == QNetworkReply::NoError;
}

// The check of a fetched pair and its writing to the cache, on a worker: the body can be
// large and the writes wait for the disk (each file is synced before it replaces the old).
struct CheckedPair {
    std::shared_ptr<const Catalog> catalog;
    std::optional<QString> rejected; // the reason, when the catalog failed its check
    bool written = false;
};

CheckedPair checkAndKeep(const QByteArray& bytes, const QString& signature, std::optional<QDateTime> notOlderThan,
                         const QString& catalogPath, const QString& signaturePath) {
    CheckedPair out;
    try {
        out.catalog = std::make_shared<const Catalog>(verifyCatalog(bytes, signature, notOlderThan));
    } catch (const CatalogRejected& e) {
        out.rejected = e.reason();
        return out;
    } catch (...) {
        return out;
    }
    // Only a verified pair reaches the disk, each file replaced whole.
    out.written = writeFileAtomic(catalogPath, bytes) && writeFileAtomic(signaturePath, signature.toUtf8());
    return out;
}

QString statusText(const HttpResponse& r) {
    if (r.answered())
        return QString::number(r.status);
    if (r.tooLarge())
        return QStringLiteral("too large");
    return r.timedOut() ? QStringLiteral("timeout") : QStringLiteral("no answer");
}

} // namespace

CatalogService& CatalogService::instance() {
    static CatalogService* service = new CatalogService();
    return *service;
}

CatalogService::CatalogService(QObject* parent) : QObject(parent) {}

QCoro::Task<> CatalogService::loadCache() {
    try {
        const QString catalogPath = cachePath(kCatalogFile);
        const QString signaturePath = cachePath(kSignatureFile);
        if (!QFileInfo::exists(catalogPath) || !QFileInfo::exists(signaturePath))
            co_return;
        const auto bytes = readWholeFile(catalogPath, kMaxCatalogBytes);
        const auto signature = readWholeFile(signaturePath, kMaxCatalogSignatureBytes);
        if (!bytes || !signature)
            co_return;
        auto catalog = std::make_shared<const Catalog>(verifyCatalog(*bytes, QString::fromUtf8(*signature)));
        const QDateTime modified = QFileInfo(catalogPath).lastModified();
        _catalog = std::move(catalog);
        _checkedAt = modified;
        emit changed();
    } catch (...) {
        // A damaged or foreign cache is as good as none; the next good refresh replaces it.
    }
}

QCoro::Task<> CatalogService::refresh() {
    if (_loading)
        co_return;
    _loading = true;
    emit changed();

    QPointer<CatalogService> self(this);
    std::optional<QString> failure;
    try {
        const QUrl base(Endpoints::current().catalogBase);
        // Both at once; each bounded by its own deadline.
        auto catalogTask = httpExchange(_client, vendorRequest(base.resolved(QUrl(kCatalogFile))), "GET", {},
                                        _requestDeadline, kMaxCatalogBytes);
        auto signatureTask = httpExchange(_client, vendorRequest(base.resolved(QUrl(kSignatureFile))), "GET", {},
                                          _requestDeadline, kMaxCatalogSignatureBytes);
        const HttpResponse catalogReply = co_await std::move(catalogTask);
        const HttpResponse signatureReply = co_await std::move(signatureTask);
        if (!self)
            co_return;
        if (!complete200(catalogReply) || !complete200(signatureReply))
            throw RefreshFailed(QStringLiteral("HTTP ") + statusText(catalogReply) + QLatin1Char('/') +
                                statusText(signatureReply));

        const QByteArray& bytes = catalogReply.body;
        // What is cached is the signature text that was verified, without the whitespace
        // around it.
        const QString signature = QString::fromUtf8(signatureReply.body).trimmed();
        std::optional<QDateTime> notOlderThan;
        if (_catalog)
            notOlderThan = _catalog->issuedAt;
        CheckedPair checked = co_await QtConcurrent::run(checkAndKeep, bytes, signature, notOlderThan,
                                                         cachePath(kCatalogFile), cachePath(kSignatureFile));
        if (!self)
            co_return;
        if (checked.rejected)
            throw CatalogRejected(*checked.rejected);
        if (!checked.catalog)
            throw RefreshFailed(QStringLiteral("catalog not read"));
        if (!checked.written)
            throw RefreshFailed(QStringLiteral("cache not written"));

        _catalog = std::move(checked.catalog);
        _checkedAt = QDateTime::currentDateTime();
        _error.reset();
    } catch (const CatalogRejected& e) {
        failure = orvik::tr(QStringLiteral("Каталог не прошёл проверку подписи, установка отключена (") + e.reason() +
                                QLatin1Char(')'),
                            QStringLiteral("The catalog failed signature check, installs are disabled (") +
                                e.reason() + QLatin1Char(')'));
    } catch (...) {
        failure = orvik::tr("Не удалось обновить каталог, проверьте интернет",
                            "Could not update the catalog, check your connection");
    }
    if (!self)
        co_return;
    if (failure)
        _error = failure;
    _loading = false;
    emit changed();
}

} // namespace orvik
