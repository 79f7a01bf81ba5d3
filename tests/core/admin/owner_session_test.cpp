/*
 * Checks how an owner's session is stored in owner.session, restored after a restart and ended by
 * its expiry. Several OwnerSession objects in one test work on the same temporary directory, so
 * building a new one and calling load() plays the part of restarting the program. The file is the
 * state that links them, and the changed signal is counted to tell silent steps from announced
 * ones. The fixture replaces the platform's protection with a text prefix; the two tests at the
 * end use real sealing instead.
 */
#include "core/admin/owner_session.h"
#include "core/admin/session_seal.h"
#include "core/system/errors.h"
#include "core/system/files.h"
#include "tests/support/temp_data_dir.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// A stand-in for the platform's protection that shows whether it was applied.
QByteArray fakeProtect(const QByteArray& b) { return "P:" + b; }
// Data without the prefix throws HubError, which load() answers by deleting the file. With it,
// mid(2) drops the prefix's two characters, so "P:{}" gives "{}".
QByteArray fakeUnprotect(const QByteArray& b) {
    if (!b.startsWith("P:"))
        throw HubError("refused");
    return b.mid(2);
}

class OwnerSessionTest : public ::testing::Test {
protected:
    // The clock lambda reads the fixture's now on each call, so a test moves time for existing
    // sessions by assigning now. It captures this, so a session must not outlive the fixture.
    std::unique_ptr<OwnerSession> fresh(OwnerSession::Transform protect = fakeProtect) {
        return std::make_unique<OwnerSession>(protect, fakeUnprotect, [this] { return now; });
    }
    void writeStored(const QByteArray& json) { ASSERT_TRUE(writeFileAtomic(path(), fakeProtect(json))); }
    QString path() const { return data.file("owner.session"); }

    test::TempDataDir data;
    QDateTime now = QDateTime::currentDateTimeUtc();
};

// The expiry is given as 13:00 at +03:00 and must be stored as 10:00Z with its .123 seconds kept.
// The stored bytes are compared exactly, which also fixes the key order, the lack of spaces and
// the unescaped UTF-8 name.
TEST_F(OwnerSessionTest, StartStoresCompactUtcJsonAndARestartRestoresIt) {
    auto s = fresh();
    QSignalSpy spy(s.get(), &OwnerSession::changed);
    const QDateTime expiry = QDateTime::fromString("2099-12-21T13:00:00.123+03:00", Qt::ISODateWithMs);
    s->start("ohs_abc", expiry, "Анна");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(s->active());
    EXPECT_EQ(*readWholeFile(path()),
              fakeProtect(R"({"token":"ohs_abc","expiresAt":"2099-12-21T10:00:00.123Z","name":"Анна"})"));

    auto restarted = fresh();
    QSignalSpy spy2(restarted.get(), &OwnerSession::changed);
    restarted->load();
    EXPECT_EQ(spy2.count(), 1);
    EXPECT_EQ(restarted->token(), QString("ohs_abc"));
    EXPECT_EQ(restarted->name(), "Анна");
    EXPECT_EQ(*restarted->expiresAt(), expiry);
}

TEST_F(OwnerSessionTest, LoadDeletesABadOrExpiredFileSilently) {
    const QString future = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate);
    const QString past = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate);
    auto j = [](const QString& text) { return text.toUtf8(); };
    // The rows are bytes because one holds 0xFF, which is not valid UTF-8. The last row is a valid
    // session followed by 65536 spaces; JSON allows trailing whitespace, so its length is what
    // gets it refused.
    const std::pair<const char*, QByteArray> cases[] = {
        {"expired a minute ago", j(R"({"token":"ohs_a","expiresAt":"%1","name":"A"})").replace("%1", past.toUtf8())},
        {"no prefix", j(R"({"token":"abc_a","expiresAt":"%1","name":"A"})").replace("%1", future.toUtf8())},
        {"null token", j(R"({"token":null,"expiresAt":"%1"})").replace("%1", future.toUtf8())},
        {"token a number", j(R"({"token":5,"expiresAt":"%1"})").replace("%1", future.toUtf8())},
        {"expiry not a date", R"({"token":"ohs_a","expiresAt":"tomorrow"})"},
        {"expiry null", R"({"token":"ohs_a","expiresAt":null})"},
        {"name a number", j(R"({"token":"ohs_a","expiresAt":"%1","name":3})").replace("%1", future.toUtf8())},
        {"not an object", R"(["ohs_a"])"},
        {"not JSON", "ohs_a"},
        {"not UTF-8", "{\"token\":\"ohs_\xff\"}"},
        {"valid but past the size limit",
         j(R"({"token":"ohs_a","expiresAt":"%1","name":"A"})").replace("%1", future.toUtf8()) +
             QByteArray(64 * 1024, ' ')},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        // Written again for each row, because the load() of the previous row deleted the file.
        writeStored(json);
        auto s = fresh();
        QSignalSpy spy(s.get(), &OwnerSession::changed);
        s->load();
        EXPECT_FALSE(s->active());
        EXPECT_EQ(spy.count(), 0);
        EXPECT_FALSE(QFile::exists(path()));
    }
    // Another user's file: the unprotect step refuses it.
    ASSERT_TRUE(writeFileAtomic(path(), "not ours"));
    auto s = fresh();
    s->load();
    EXPECT_FALSE(s->active());
    EXPECT_FALSE(QFile::exists(path()));
    // No file: nothing happens.
    QSignalSpy spy(s.get(), &OwnerSession::changed);
    s->load();
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(OwnerSessionTest, NullNameIsEmptyAndAZonelessExpiryIsLocalTime) {
    const QDateTime localExpiry = QDateTime::currentDateTime().addDays(1);
    writeStored(R"({"token":"ohs_a","expiresAt":")" + localExpiry.toString("yyyy-MM-ddTHH:mm:ss").toUtf8() +
                R"(","name":null})");
    auto s = fresh();
    s->load();
    ASSERT_TRUE(s->active());
    EXPECT_EQ(s->name(), "");
    // The stored text has no milliseconds, so the comparison is in whole seconds.
    EXPECT_EQ(s->expiresAt()->toSecsSinceEpoch(), localExpiry.toSecsSinceEpoch());
}

TEST_F(OwnerSessionTest, TheExpiryTimerEndsTheSessionAndDeletesTheFile) {
    OwnerSession s(fakeProtect, fakeUnprotect); // system clock: the timer runs in real time
    s.start("ohs_a", QDateTime::currentDateTimeUtc().addMSecs(300), "A");
    ASSERT_TRUE(QFile::exists(path()));
    // Created after start(), whose own signal would otherwise be counted. The wait below runs the
    // event loop that the timer needs and returns once the signal comes; 3000 ms is the upper
    // limit.
    QSignalSpy spy(&s, &OwnerSession::changed);
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(OwnerSessionTest, ReadingAfterTheExpiryClearsBeforeTheTimerRuns) {
    auto s = fresh();
    s->start("ohs_a", now.addSecs(600), "A");
    QSignalSpy spy(s.get(), &OwnerSession::changed);
    // One second past the 600-second expiry. No event loop runs between here and token(), so the
    // timer cannot have fired and the read itself has to clear the session.
    now = now.addSecs(601);
    EXPECT_EQ(s->token(), std::nullopt);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(QFile::exists(path()));
    s->clear();
    EXPECT_EQ(spy.count(), 1) << "clearing an empty session is silent";
}

// 40 days is 3,456,000,000 ms, above the 2,147,483,647 that a signed 32-bit interval can hold
// (about 24.8 days). Narrowed to 32 bits it would turn negative, and the session could end during
// the 100 ms of event loop below.
TEST_F(OwnerSessionTest, AnExpiryBeyondTheTimerRangeDoesNotEndTheSessionEarly) {
    OwnerSession s(fakeProtect, fakeUnprotect);
    s.start("ohs_a", QDateTime::currentDateTimeUtc().addDays(40), "A");
    QSignalSpy spy(&s, &OwnerSession::changed);
    QTest::qWait(100);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(s.active());
}

TEST_F(OwnerSessionTest, AProtectFailureKeepsTheSessionForThisRunOnly) {
    auto first = fresh();
    first->start("ohs_old", now.addDays(1), "A");
    ASSERT_TRUE(QFile::exists(path()));
    // The return type is spelled out because a body that just throws would be deduced as returning
    // void.
    auto s = fresh([](const QByteArray&) -> QByteArray { throw HubError("DPAPI failed"); });
    QSignalSpy spy(s.get(), &OwnerSession::changed);
    s->start("ohs_new", now.addDays(1), "B");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s->token(), QString("ohs_new"));
    EXPECT_FALSE(QFile::exists(path())) << "an older session must not come back at the next start";
}

// An unreachable key is not a refused file. SessionKeyUnavailable says nothing about the stored
// bytes, so load() keeps them, while the HubError from fakeUnprotect makes it delete them.
TEST_F(OwnerSessionTest, AKeyOutOfReachKeepsTheFileAndTheNextStartRestoresIt) {
    fresh()->start("ohs_kept", now.addDays(1), "A");
    const QByteArray stored = *readWholeFile(path());
    // The keyring is locked (or its service absent) at this start.
    auto locked = std::make_unique<OwnerSession>(fakeProtect, [](const QByteArray&) -> QByteArray {
        throw SessionKeyUnavailable("locked");
    }, [this] { return now; });
    QSignalSpy spy(locked.get(), &OwnerSession::changed);
    locked->load();
    EXPECT_FALSE(locked->active());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(readWholeFile(path()), stored) << "a session that may be good was thrown away";
    // The keyring is back at the next start.
    auto restarted = fresh();
    restarted->load();
    EXPECT_EQ(restarted->token(), QString("ohs_kept"));
}

// start() accepts and writes a token without "ohs_". The prefix is checked by load(), which then
// deletes the file.
TEST_F(OwnerSessionTest, ATokenWithoutThePrefixLastsThisRunOnly) {
    auto s = fresh();
    s->start("xyz_a", now.addDays(1), "A");
    EXPECT_TRUE(s->active());
    EXPECT_TRUE(QFile::exists(path()));
    auto restarted = fresh();
    restarted->load();
    EXPECT_FALSE(restarted->active());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST(SessionSeal, OpensOnlyWithItsKeyAndUnchangedBytes) {
    const QByteArray key = secureRandomBytes(32);
    const QByteArray plain = R"({"token":"ohs_secret"})";
    const QByteArray a = sealWithKey(key, plain);
    const QByteArray b = sealWithKey(key, plain);
    EXPECT_NE(a, b) << "a fresh nonce per write";
    EXPECT_FALSE(a.contains("ohs_secret"));
    EXPECT_EQ(openWithKey(key, a), plain);
    EXPECT_EQ(openWithKey(secureRandomBytes(32), a), std::nullopt);
    // Flips the lowest bit of the last byte. Even so small a change must give nullopt rather than
    // altered text.
    QByteArray tampered = a;
    tampered[tampered.size() - 1] = char(tampered.back() ^ 1);
    EXPECT_EQ(openWithKey(key, tampered), std::nullopt);
    EXPECT_EQ(openWithKey(key, a.left(20)), std::nullopt);
    EXPECT_EQ(openWithKey(key, plain), std::nullopt);
}

// The default constructor brings in the platform's own protection. The environment is changed
// first, for the whole process, so that this protection finds no service when start() and load()
// need it.
TEST(PlatformProtect, WithoutASecretServiceNoFileIsWritten) {
    // No session bus at all: libsecret cannot reach a Secret Service.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvik-test-bus");
    qunsetenv("DISPLAY");
    test::TempDataDir data;
    OwnerSession s;
    s.start("ohs_a", QDateTime::currentDateTimeUtc().addDays(1), "A");
    EXPECT_TRUE(s.active());
    EXPECT_FALSE(QFile::exists(data.file("owner.session")));

    // A file sealed in an earlier run, when the Secret Service was there: kept, signed out.
    const QByteArray sealed = sealWithKey(
        secureRandomBytes(32), OwnerSession::_encode("ohs_b", QDateTime::currentDateTimeUtc().addDays(1), "B"));
    // The random key is not kept, so nothing here could open this file. With the service out of
    // reach load() cannot tell a good file from a bad one, so it must leave the bytes as they
    // were.
    ASSERT_TRUE(writeFileAtomic(data.file("owner.session"), sealed));
    OwnerSession restarted;
    restarted.load();
    EXPECT_FALSE(restarted.active());
    EXPECT_EQ(readWholeFile(data.file("owner.session")), sealed);
}

} // namespace
