/*
 * Holds the owner's token in memory, mirrors it to a sealed file and ends it at its expiry.
 * start() and load() both bring a session in through _set(), which stores it if asked, arms the
 * timer and notifies. The timer and active() each compare the clock with the expiry, and whichever
 * notices the end first calls clear(), which wipes memory and file together.
 */
#include "core/admin/owner_session.h"

#include "core/system/app_paths.h"
#include "core/system/endpoints.h"
#include "core/system/errors.h"
#include "core/system/files.h"
#include "core/system/iso8601.h"
#include "core/system/json.h"

#include <QFile>

#include <algorithm>

namespace orvik {
namespace {
// QTimer counts in int milliseconds: longer waits are armed in steps and re-checked.
constexpr qint64 kMaxTimerStepMs = 24LL * 24 * 3600 * 1000;
} // namespace

OwnerSession::OwnerSession(Transform protect, Transform unprotect, Clock clock, QObject* parent)
    : QObject(parent),
      _protect(protect ? std::move(protect) : Transform(&OwnerSession::_platformProtect)),
      _unprotect(unprotect ? std::move(unprotect) : Transform(&OwnerSession::_platformUnprotect)),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    _timer.setSingleShot(true);
    // The default coarse timer may be off by about 5 percent, which is three minutes on an hour.
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &OwnerSession::_onTimer);
}

OwnerSession::~OwnerSession() = default;

OwnerSession& OwnerSession::instance() {
    // Never deleted, so its timer is not torn down during static destruction, after the
    // application object has gone.
    static OwnerSession* session = new OwnerSession();
    return *session;
}

QString OwnerSession::_store() { return AppPaths::join(AppPaths::dataDir(), QStringLiteral("owner.session")); }

QByteArray OwnerSession::_encode(const QString& token, const QDateTime& expiresAt, const QString& name) {
    OrderedJson o = OrderedJson::object();
    // load() looks for these same keys; renaming "token" or "expiresAt" would make it discard
    // files stored earlier.
    o["token"] = toStd(token);
    o["expiresAt"] = toStd(toIso8601UtcMs(expiresAt));
    o["name"] = toStd(name);
    return dumpCompact(o);
}

bool OwnerSession::active() {
    if (!_token || !_expiresAt)
        return false;
    // The expiry instant itself already counts as ended; start() and load() use the same strict
    // comparison.
    if (_clock() < *_expiresAt)
        return true;
    clear();
    return false;
}

std::optional<QString> OwnerSession::token() {
    if (!active())
        return std::nullopt;
    return _token;
}

bool OwnerSession::start(const QString& token, const QDateTime& expiresAt, const QString& name) {
    // Tested before _set(), so a refused sign-in leaves a running session and its file as they
    // were.
    if (!expiresAt.isValid() || !(_clock() < expiresAt))
        return false;
    _set(token, expiresAt, name, true);
    return true;
}

void OwnerSession::_set(const QString& token, const QDateTime& expiresAt, const QString& name, bool persist) {
    _token = token;
    _expiresAt = expiresAt;
    _name = name;
    if (persist) {
        // Any failure here leaves the session for this run only. A file left from an
        // earlier sign-in goes too, so the next start cannot bring back that older session.
        bool stored = false;
        try {
            const QByteArray sealed = _protect(_encode(token, expiresAt, name));
            stored = writeFileAtomic(_store(), sealed, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } catch (...) {
        }
        // Covers both a write that reports false and an exception while sealing or writing.
        if (!stored) {
            try {
                QFile::remove(_store());
            } catch (...) {
            }
        }
    }
    _armTimer();
    // Emitted last, so receivers that read the session back see the new values and a timer already
    // armed.
    emit changed();
}

void OwnerSession::_armTimer() {
    _timer.stop();
    if (!_expiresAt)
        return;
    // The step limit is 2,073,600,000 ms, just under the int maximum of 2,147,483,647. An expiry
    // 30 days away is armed for 24 days and then for 6. One already past is clamped to 0 and fires
    // on the next event loop pass.
    const qint64 left = std::max<qint64>(0, _clock().msecsTo(*_expiresAt));
    _timer.start(int(std::min(left, kMaxTimerStepMs)));
}

void OwnerSession::_onTimer() {
    if (_expiresAt && _clock() < *_expiresAt) {
        _armTimer(); // a long expiry armed in steps, or a timer that ran early
        return;
    }
    clear();
}

void OwnerSession::clear() {
    // Noted before the reset, so load() can use clear() to delete a bad file without a signal when
    // nobody was signed in.
    const bool hadToken = _token.has_value();
    _token.reset();
    _expiresAt.reset();
    _name.clear();
    _timer.stop();
    try {
        const QString path = _store();
        if (QFile::exists(path))
            QFile::remove(path);
    } catch (...) {
    }
    if (hadToken)
        emit changed();
}

void OwnerSession::load() {
    try {
        const QString path = _store();
        if (!QFile::exists(path))
            return;
        const auto bytes = readWholeFile(path, kMaxSmallFileBytes);
        if (!bytes) {
            clear();
            return;
        }
        QByteArray plain;
        try {
            // This needs its own try block: the outer handler deletes the file, which is right for
            // damaged data but not for a key that is out of reach for now.
            plain = _unprotect(*bytes);
        } catch (const SessionKeyUnavailable&) {
            return; // kept for a later start with the key at hand
        }
        const Json doc = parseJson(plain);
        if (!doc.is_object()) {
            clear();
            return;
        }
        auto stringOrNull = [&](const char* key) -> std::optional<QString> {
            auto it = doc.find(key);
            if (it == doc.end() || it->is_null())
                return std::nullopt;
            // The exception ends in the outer handler, so a field of the wrong type discards the
            // whole file.
            if (!it->is_string())
                throw TypeError(QLatin1String(key));
            return toQString(*it);
        };
        const auto token = stringOrNull("token");
        const auto expiresAt = parseIso8601(stringOrNull("expiresAt").value_or(QString()));
        if (!token || !token->startsWith(Endpoints::current().ownerTokenPrefix) || !expiresAt) {
            clear();
            return;
        }
        // Passes persist as false, since the file already holds this session and need not be
        // sealed again.
        if (_clock() < *expiresAt)
            _set(*token, *expiresAt, stringOrNull("name").value_or(QString()), false);
        else
            clear();
    } catch (...) {
        clear();
    }
}

} // namespace orvik
