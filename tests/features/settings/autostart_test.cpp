/*
 * Tests switching autostart on and off through a desktop entry on Linux. The fixture points
 * XDG_CONFIG_HOME at a temporary folder, so Autostart writes its entry there, and the tests read
 * that file back to compare its Exec line. They cover a full on and off cycle, the escaping of
 * special characters, entries written by another install and a folder that cannot be created.
 */
#include "features/settings/autostart.h"

#include "core/system/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orvik {
namespace {

class LinuxAutostart : public ::testing::Test {
protected:
    void SetUp() override {
        _saved = qgetenv("XDG_CONFIG_HOME");
        // Kept apart from the value because qgetenv returns an empty array both for an unset
        // variable and for an empty one, and TearDown must restore the right one of the two.
        _hadSaved = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void TearDown() override {
        if (_hadSaved)
            qputenv("XDG_CONFIG_HOME", _saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString entry() const { return config.path() + "/autostart/orvik-hub.desktop"; }
    // Gives the text after the first "Exec=", or an empty string if the file cannot be read or has
    // no such line.
    QString execLine() const {
        for (const QByteArray& line : readWholeFile(entry()).value_or(QByteArray()).split('\n'))
            if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
        return {};
    }

    QTemporaryDir config;

private:
    QByteArray _saved;
    bool _hadSaved = false;
};

TEST_F(LinuxAutostart, RoundTripWithAPathHoldingSpaces) {
    const Autostart autostart(QStringLiteral("/opt/Orvik Hub/bin/OrvikHub"), nullptr);
    EXPECT_EQ(autostart.command(), QStringLiteral("\"/opt/Orvik Hub/bin/OrvikHub\" --minimized"));
    EXPECT_EQ(autostart.isEnabled(), false) << "a missing entry is off";

    ASSERT_TRUE(autostart.set(true)) << "the autostart folder is created on demand";
    EXPECT_EQ(autostart.isEnabled(), true);
    EXPECT_EQ(execLine(), autostart.command());
    const QByteArray text = readWholeFile(entry()).value();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_EQ(QDir(config.path() + "/autostart").entryList(QDir::Files), QStringList{"orvik-hub.desktop"})
        << "no temporary file is left";

    ASSERT_TRUE(autostart.set(true)) << "enabling twice";
    EXPECT_TRUE(autostart.set(false));
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(autostart.isEnabled(), false);
    EXPECT_TRUE(autostart.set(false)) << "disabling when already off";
}

TEST_F(LinuxAutostart, QuotesTheCharactersAnExecLineReserves) {
    struct Case {
        QString path;
        QString exec;
    };
    // A dollar sign, quote or backtick gains one backslash, while a single backslash in the path
    // becomes four in the file. A percent sign is doubled because a single one starts a field code
    // in an Exec line.
    const Case cases[] = {
        {"/home/u/Orvik Hub", R"("/home/u/Orvik Hub" --minimized)"},
        {"/home/u/$HOME/a\"b`c", R"("/home/u/\$HOME/a\"b\`c" --minimized)"},
        {"/home/u/back\\slash", R"("/home/u/back\\\\slash" --minimized)"},
        {"/home/u/100%/hub", R"("/home/u/100%%/hub" --minimized)"},
    };
    for (const Case& c : cases) {
        const Autostart autostart(c.path, nullptr);
        // Every case overwrites the entry left by the one before, so execLine() reads the current
        // path.
        ASSERT_TRUE(autostart.set(true)) << c.path.toStdString();
        EXPECT_EQ(execLine(), c.exec) << c.path.toStdString();
    }
    const Autostart broken(QStringLiteral("/home/u/a\nExec=/bin/evil"), nullptr);
    EXPECT_FALSE(broken.set(true)) << "a line break would add lines to the entry";
}

TEST_F(LinuxAutostart, AnEntryFromAnotherInstallCountsAndFailuresAreReported) {
    QDir().mkpath(config.path() + "/autostart");
    ASSERT_TRUE(writeFileAtomic(entry(), "[Desktop Entry]\nType=Application\nExec=/old/place/OrvikHub --minimized\n"));
    const Autostart autostart(QStringLiteral("/new/OrvikHub"), nullptr);
    // The entry names a different program path, yet it still counts as on: the state depends on
    // there being a command, not on whose it is.
    EXPECT_EQ(autostart.isEnabled(), true);
    ASSERT_TRUE(writeFileAtomic(entry(), "[Desktop Entry]\nExec=\n"));
    EXPECT_EQ(autostart.isEnabled(), false) << "an empty command is off";

    // The folder cannot be made: a file stands where it should be.
    QFile::remove(entry());
    // rmdir removes only an empty folder, so the entry has to go first. The name is then free for
    // the plain file that blocks the folder.
    QDir(config.path()).rmdir("autostart");
    ASSERT_TRUE(writeFileAtomic(config.path() + "/autostart", "x"));
    EXPECT_FALSE(autostart.set(true));
    EXPECT_EQ(autostart.isEnabled(), false);
}

} // namespace
} // namespace orvik
