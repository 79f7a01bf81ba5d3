// Runs inside with_keyring.sh: a private D-Bus session with an unlocked gnome-keyring.
#include "core/admin/owner_session.h"
#include "core/admin/session_seal.h"
#include "core/system/files.h"
#include "platform/linux/secret_service.h"
#include "tests/support/temp_data_dir.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

TEST(KeyringSession, TheFileIsSealedPrivateAndRestoredOnRestart) {
    test::TempDataDir data;
    const QString path = data.file("owner.session");
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addDays(1);
    {
        // The inner scope destroys this session before the file is examined, so the second object
        // below can get the token only from what was stored.
        OwnerSession s;
        s.start("ohs_Secret-Token-42", expiry, "Owner Name");
    }
    ASSERT_TRUE(QFile::exists(path));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray stored = *readWholeFile(path);
    for (const char* clear : {"ohs_Secret-Token-42", "Secret", "token", "Owner Name"})
        EXPECT_FALSE(stored.contains(clear)) << clear;
    // A random key must give nullopt, not garbled bytes, so a wrong key can be told from a
    // readable file.
    EXPECT_EQ(openWithKey(secureRandomBytes(32), stored), std::nullopt);

    // Looks the key up directly, without OwnerSession. The name and both attributes must match
    // those the key was stored under, or the lookup finds no secret.
    const auto key = SecretServiceItem{"org.orvik.OrvikHub.SessionKey",
                                       {{"application", "OrvikHub"}, {"user", SecretServiceItem::currentUser()}}}
                         .lookup();
    // Checked before the secret, so an unreachable service is reported as such and not as a
    // missing key.
    ASSERT_TRUE(key.reachable);
    ASSERT_TRUE(key.secret) << "the key lives in the Secret Service";

    OwnerSession restarted;
    restarted.load();
    EXPECT_EQ(restarted.token(), QString("ohs_Secret-Token-42"));
    EXPECT_EQ(restarted.name(), "Owner Name");
}

TEST(KeyringSession, AFileSealedWithAnotherKeyIsDeletedAtLoad) {
    test::TempDataDir data;
    const QString path = data.file("owner.session");
    {
        OwnerSession s;
        s.start("ohs_a", QDateTime::currentDateTimeUtc().addDays(1), "A");
    }
    ASSERT_TRUE(QFile::exists(path));
    // The same plain text sealed with a key the keyring does not hold.
    const QByteArray foreign = sealWithKey(
        secureRandomBytes(32), OwnerSession::_encode("ohs_a", QDateTime::currentDateTimeUtc().addDays(1), "A"));
    // The replacement has a valid layout and an expiry a day ahead, which leaves the key as the
    // reason for load() to refuse it.
    ASSERT_TRUE(writeFileAtomic(path, foreign));
    OwnerSession restarted;
    restarted.load();
    EXPECT_FALSE(restarted.active());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
