#pragma once

#include "core/system/errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace orvik {

// Raised by an unprotect step that cannot reach its key for now (the Secret Service absent
// or locked): the stored session may well be good, it just cannot be opened in this run.
class SessionKeyUnavailable : public HubError {
public:
    using HubError::HubError;
};

// The owner's sign-in: the session token issued by the admin API, its expiry and the
// owner's display name. Survives restarts in "owner.session", sealed for the current user;
// ends by itself at its expiry. Notifies after each visible change.
class OwnerSession : public QObject {
    Q_OBJECT
public:
    using Transform = std::function<QByteArray(const QByteArray&)>;
    using Clock = std::function<QDateTime()>;

    // Protect/unprotect default to the platform's (_platformProtect/_platformUnprotect);
    // the clock defaults to the system clock. Tests make their own sessions.
    explicit OwnerSession(Transform protect = {}, Transform unprotect = {}, Clock clock = {},
                          QObject* parent = nullptr);
    ~OwnerSession() override;

    static OwnerSession& instance();

    // Reads the stored session at start-up. Never throws; a bad file is deleted. A file whose
    // key cannot be had in this run (SessionKeyUnavailable) is kept, and the run starts
    // signed out.
    void load();

    // True while a token is set and its expiry lies ahead; reading it after the expiry
    // ends the session (and notifies).
    bool active();
    // The token while active, else none.
    std::optional<QString> token();
    const QString& name() const { return _name; }
    std::optional<QDateTime> expiresAt() const { return _expiresAt; }

    // Begins a session after a sign-in; kept in memory and, when protecting works, on disk.
    // A session whose expiry is not ahead is refused: nothing changes, false comes back.
    bool start(const QString& token, const QDateTime& expiresAt, const QString& name);
    // Ends the session and deletes the file; notifies only when a token was set.
    void clear();

    // The file "owner.session" in the data directory.
    static QString _store();
    static QByteArray _platformProtect(const QByteArray& bytes);
    static QByteArray _platformUnprotect(const QByteArray& bytes);

    // Compact JSON of the stored form: {"token", "expiresAt" (UTC, ms, Z), "name"}.
    static QByteArray _encode(const QString& token, const QDateTime& expiresAt, const QString& name);

signals:
    void changed();

private:
    void _set(const QString& token, const QDateTime& expiresAt, const QString& name, bool persist);
    void _armTimer();
    void _onTimer();

    Transform _protect;
    Transform _unprotect;
    Clock _clock;
    std::optional<QString> _token;
    std::optional<QDateTime> _expiresAt;
    QString _name;
    QTimer _timer;
};

} // namespace orvik
