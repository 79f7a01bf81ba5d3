// The autostart entry of an installed hub starts it through bin/orvik-hub, and only when
// that launcher really is the running program.

#include "features/settings/autostart.h"

#include "core/system/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

namespace orvik {
namespace {

// Each case builds a throwaway installation tree, gives its program path to Autostart, and checks
// that both the command it returns and the desktop entry it writes name the same executable. A
// Case picks the prefix, what sits at bin/orvik-hub, and whether that path or the program's own is
// expected. XDG_CONFIG_HOME belongs to the whole process, so it is saved, pointed at a temporary
// folder for the write, and put back.
enum class Launcher { none, linkToProgram, linkToOtherProgram, copyOfProgram };

struct Case {
    const char* name;
    const char* root;  // below the temporary folder
    Launcher launcher;
    bool namesLauncher;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class InstalledLauncher : public ::testing::TestWithParam<Case> {};

// An ASSERT_ failure returns from this helper only; the calling test body goes on.
void writeExecutable(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
}

TEST_P(InstalledLauncher, TheEntryNamesTheLauncherOnlyWhenItIsThisProgram) {
    const Case c = GetParam();
    QTemporaryDir tmp;
    const QString prefix = tmp.path() + "/" + c.root;
    const QString program = prefix + "/lib/orvik-hub/OrvikHub";
    const QString launcher = prefix + "/bin/orvik-hub";
    writeExecutable(program);
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
    switch (c.launcher) {
    case Launcher::none: break;
    // A relative target is resolved from the link's own folder, so from bin it reaches
    // lib/orvik-hub/OrvikHub under the same prefix.
    case Launcher::linkToProgram: ASSERT_TRUE(QFile::link("../lib/orvik-hub/OrvikHub", launcher)); break;
    case Launcher::linkToOtherProgram:
        writeExecutable(prefix + "/lib/other/OrvikHub");
        ASSERT_TRUE(QFile::link("../lib/other/OrvikHub", launcher));
        break;
    case Launcher::copyOfProgram: ASSERT_TRUE(QFile::copy(program, launcher)); break;
    }

    // The copy has the same bytes as the program but is a file of its own, so that case still
    // expects the path under lib.
    const QString expected = c.namesLauncher ? launcher : program;
    const Autostart autostart(program, nullptr);
    EXPECT_EQ(autostart.command(), "\"" + expected + "\" --minimized");

    // The entry itself carries it.
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // qgetenv gives an empty array both for an unset and for an empty variable; this flag decides
    // between restoring and unsetting.
    const bool hadSaved = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    ASSERT_TRUE(autostart.set(true));
    // A missing entry becomes an empty array, which fails the check below.
    const QByteArray entry = readWholeFile(config.path() + "/autostart/orvik-hub.desktop").value_or(QByteArray());
    if (hadSaved)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // The newlines on both sides make this match a whole line, and the quotes keep a prefix such
    // as "opt/Orvik Hub" one argument.
    EXPECT_TRUE(entry.contains("\nExec=\"" + expected.toUtf8() + "\" --minimized\n")) << entry.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, InstalledLauncher,
    ::testing::Values(Case{"installed", "usr", Launcher::linkToProgram, true},
                      Case{"installed_under_a_prefix_with_spaces", "opt/Orvik Hub", Launcher::linkToProgram, true},
                      Case{"no_launcher_as_in_a_build_tree", "usr", Launcher::none, false},
                      Case{"launcher_of_another_installation", "usr", Launcher::linkToOtherProgram, false},
                      Case{"a_copy_is_another_program", "usr", Launcher::copyOfProgram, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvik
