#pragma once

#include "core/admin/owner_login_exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace orvik {

class AdminApi;
class LoopbackListener;
class OwnerSession;

// One owner sign-in attempt: OpenID Connect authorization code with PKCE (S256) in the
// default browser, the redirect received on 127.0.0.1, the ID token handed to the admin
// API, the owner session started. The attempt copies what it needs when it begins, so the
// object may go away while the browser is open.
class OwnerLogin {
public:
    using OpenBrowser = std::function<QCoro::Task<bool>(QUrl)>;

    // Defaults: the oidcIssuer setting, "orvikhub", the default browser, the shell's
    // bring-to-front hook, OwnerSession::instance().
    OwnerLogin();

    QString issuer;   // without a trailing slash
    QString clientId;
    OpenBrowser openBrowser;
    std::function<void()> bringToFront;
    OwnerSession* session;
    std::chrono::milliseconds redirectWait{std::chrono::seconds(600)};
    std::chrono::milliseconds tokenTimeout{std::chrono::seconds(20)};
    std::chrono::milliseconds listenerLinger{std::chrono::seconds(2)};
    // Bounds of the loopback listener (anyone on this machine can connect to it).
    qsizetype listenerMaxHeadBytes = 8 * 1024;
    std::chrono::milliseconds listenerConnectionTimeout{std::chrono::seconds(10)};

    // The browser flow, then api.signIn, then the session starts.
    QCoro::Task<> signIn(AdminApi& api);
    // The browser flow alone; gives the ID token.
    QCoro::Task<QString> fetchIdToken();

    // True when the token's payload claims exactly this nonce. Nothing else is examined:
    // the admin API decides about the token.
    static bool nonceMatches(const QString& idToken, const QString& nonce);
    // The page shown in the browser after the redirect.
    static QByteArray _page(bool ok);
    static QString _b64url(const QByteArray& bytes);
    static QByteArray _random(int n);
    // application/x-www-form-urlencoded, in the given order.
    static QByteArray _formEncode(const QList<QPair<QString, QString>>& params);
    // The query of a request target: after the first "?", up to a "#"; empty without "?".
    static QByteArray _queryOf(const QByteArray& target);
    // The query's parameters, form-decoded ("+" is a space), in order.
    static QList<QPair<QString, QString>> _formDecode(const QByteArray& query);

    // Set by the shell: shows and focuses the hub's window. Errors are ignored.
    static std::function<void()>& defaultBringToFront();

    struct Attempt;

private:
    static QCoro::Task<QString> _fetch(std::shared_ptr<const Attempt> attempt);
    static QCoro::Task<QString> _windowsBrowser(std::shared_ptr<const Attempt> attempt, QUrl authUrl,
                                                LoopbackListener* listener, QString state);
    std::shared_ptr<const Attempt> _attempt() const;
};

} // namespace orvik
