/*
 * Checks which data directory AppPaths picks for a given environment, and that the paths can be
 * read only once init() has run. Each test points the environment at its own QTemporaryDir through
 * EnvGuard, calls _resetForTests() and then runs init(). AppPaths keeps its state for the whole
 * process, so without the reset init() would count as a second call and throw StateError. The
 * temporary directory is declared before the guard, so the environment is restored before the
 * directory is deleted.
 */
#include "core/system/app_paths.h"
#include "core/system/errors.h"

#include "tests/support/await.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// Sets (or unsets, with a null value) environment variables for one test.
class EnvGuard {
public:
    void set(const char* name, const QString& value) {
        // The old state is recorded before the change. wasSet is kept beside the value so that a
        // variable that was set but empty comes back as set, not as missing.
        _saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~EnvGuard() {
        // Undone newest first: if one name was set twice, the oldest entry is written last and the
        // value from before the test wins.
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
        // Paths resolved during the test point into its temporary directory, so they must not
        // outlive it.
        AppPaths::_resetForTests();
    }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> _saved;
};

TEST(AppPaths, LocalAppDataWins) {
    QTemporaryDir tmp;
    EnvGuard env;
    env.set("LOCALAPPDATA", tmp.path());
    AppPaths::_resetForTests();
    QCoro::waitFor(AppPaths::init());
    EXPECT_EQ(AppPaths::dataDir(), tmp.path() + "/OrvikHub");
    EXPECT_TRUE(QFileInfo(AppPaths::dataDir()).isDir());
    EXPECT_EQ(AppPaths::settingsFile(), tmp.path() + "/OrvikHub/settings.json");
}

TEST(AppPaths, WithoutLocalAppDataUsesTheXdgDataHomeNeverTemp) {
    QTemporaryDir tmp;
    EnvGuard env;
    env.set("LOCALAPPDATA", QString());
    env.set("XDG_DATA_HOME", tmp.path() + "/xdg/data");
    AppPaths::_resetForTests();
    QCoro::waitFor(AppPaths::init());
    const QString dir = tmp.path() + "/xdg/data/OrvikHub";
    EXPECT_EQ(AppPaths::dataDir(), dir);
    // The test's own directory usually lies under the temp path too, so only an OrvikHub entry
    // directly in the temp path is ruled out.
    EXPECT_FALSE(AppPaths::dataDir().startsWith(QDir::tempPath() + "/OrvikHub"));
    // The mask picks out bits for the group and for others, and none of them may be set. The
    // owner's bits are not looked at.
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                              QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

TEST(AppPaths, WithoutEitherUsesHomeLocalShare) {
    QTemporaryDir tmp;
    EnvGuard env;
    env.set("LOCALAPPDATA", QString());
    env.set("XDG_DATA_HOME", QString());
    env.set("HOME", tmp.path());
    AppPaths::_resetForTests();
    QCoro::waitFor(AppPaths::init());
    EXPECT_EQ(AppPaths::dataDir(), tmp.path() + "/.local/share/OrvikHub");
    EXPECT_TRUE(QFileInfo(AppPaths::dataDir()).isDir());
}

TEST(AppPaths, ReadingBeforeInitOrInitTwiceIsAProgrammingErrorNamingDataDir) {
    QTemporaryDir tmp;
    EnvGuard env;
    env.set("LOCALAPPDATA", tmp.path());
    AppPaths::_resetForTests();
    // FAIL() returns from the test instead of throwing, so the catch below cannot swallow it when
    // dataDir() gives a path.
    try {
        AppPaths::dataDir();
        FAIL() << "no error";
    } catch (const StateError& e) {
        EXPECT_NE(std::string(e.what()).find("dataDir"), std::string::npos);
    }
    QCoro::waitFor(AppPaths::init());
    try {
        test::await(AppPaths::init());
        FAIL() << "no error";
    } catch (const StateError& e) {
        EXPECT_NE(std::string(e.what()).find("dataDir"), std::string::npos);
    }
}

TEST(AppPaths, DownloadsDirIsCreatedOnEveryReadWhenMissing) {
    QTemporaryDir tmp;
    EnvGuard env;
    env.set("LOCALAPPDATA", tmp.path());
    AppPaths::_resetForTests();
    QCoro::waitFor(AppPaths::init());
    const QString d = AppPaths::downloadsDir();
    EXPECT_EQ(d, tmp.path() + "/OrvikHub/downloads");
    EXPECT_TRUE(QFileInfo(d).isDir());
    // Removing the directory after a first successful read shows that the second read creates it
    // again, rather than relying on the earlier one.
    QDir(d).removeRecursively();
    EXPECT_TRUE(QFileInfo(AppPaths::downloadsDir()).isDir());
}

} // namespace
