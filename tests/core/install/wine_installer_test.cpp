// The Wine-backed installer without Wine: its command lines and environment, the Windows
// paths mapped into the prefix, and the whole install, launch and uninstall flow against a
// stand-in `wine` that records how it was called.
#include "core/catalog/catalog.h"
#include "core/install/wine_installer.h"
#include "core/install/wine_process_launcher.h"
#include "core/install/wine_registry.h"
#include "core/l10n/app_settings.h"
#include "platform/win32/registry_protocol.h"
#include "tests/core/install/install_fakes.h"
#include "tests/support/await.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace orvik {
namespace {

using test::FakeRegistry;

// The per-user list differs from the machine-wide one only by /CURRENTUSER. The uninstall list has
// neither that switch nor /CLOSEAPPLICATIONS.
const QStringList perUserSwitches{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                  "/CURRENTUSER"};
const QStringList machineSwitches{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"};
const QStringList uninstallSwitches{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"};

// ASSERT macros return from the function they stand in, so they need one that returns void. A
// failure here ends only this helper: the test is marked as failed but its body goes on.
void makeDir(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString(); }

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// A prefix laid out as Wine lays it out: drive C: behind dosdevices/c:.
void layOutPrefix(const QString& prefix) {
    makeDir(prefix + "/drive_c");
    makeDir(prefix + "/dosdevices");
    // The link's target is relative and is resolved from the folder that holds the link, so
    // ../drive_c inside dosdevices means the prefix's drive_c.
    QFile::link("../drive_c", prefix + "/dosdevices/c:");
}

TEST(WineCommand, RunsThePathThroughWineWithTheArgumentsAsAList) {
    QTemporaryDir dir;
    // The space and the Cyrillic letters are deliberate test data: the prefix has to survive both
    // in the environment and in the working directory.
    const QString prefix = dir.path() + "/Данные хаба/wine";
    layOutPrefix(prefix);
    makeDir(prefix + "/drive_c/users/андрей/AppData/Local/Programs/Orvik Почта");
    const WineSetup setup{"/usr/bin/wine", prefix, "/opt/hub/data/orvik-registry.exe"};

    struct Case {
        const char* what;
        QString path;
        QStringList args;
        QString windowsFolder;
        QString linuxFolder;
    };
    // The program path is handed to wine exactly as given, whether Linux or Windows style. Only
    // the working folder is translated: "АНДРЕЙ" and "orvik почта" are matched without case to the
    // names on disk, and the result goes through dosdevices/c:. Where no folder is given, the
    // working directory stays empty.
    const Case cases[] = {
        {"a per-user installer from the downloads folder", "/home/u/Загрузки/My Files/OrvikMail-1.12.0-setup.exe",
         perUserSwitches, {}, {}},
        {"a machine-wide installer", "/home/u/.local/share/OrvikHub/downloads/OrvikVPN-3.8.2-setup.exe",
         machineSwitches, {}, {}},
        {"an uninstaller at its Windows path", R"(C:\users\Андрей\AppData\Local\Programs\Orvik Почта\unins000.exe)",
         uninstallSwitches, {}, {}},
        {"a program started in its folder, matched without case",
         R"(C:\users\Андрей\AppData\Local\Programs\Orvik Почта\OrvikMail.exe)", {},
         R"(C:\Users\АНДРЕЙ\AppData\Local\Programs\orvik почта)",
         prefix + "/dosdevices/c:/users/андрей/AppData/Local/Programs/Orvik Почта"},
        {"an argument with quotes, spaces and a semicolon stays one argument", "/tmp/x.exe",
         {"/DIR=\"C:\\A B\"; rm -rf ~", "$(id)"}, {}, {}},
    };
    // The base plays the user's own environment. HOME has to pass through, WINEPREFIX and
    // WINEDEBUG must be replaced, and WINESERVER has to go.
    QProcessEnvironment base;
    base.insert("HOME", "/home/u");
    base.insert("WINEPREFIX", "/home/u/.wine"); // the user's own prefix is never used
    base.insert("WINESERVER", "/usr/lib/wine/wineserver64");
    base.insert("WINEDEBUG", "+relay");
    for (const Case& c : cases) {
        const WineCommand got = wineCommand(setup, c.path, c.args, base, c.windowsFolder);
        EXPECT_EQ(got.program, "/usr/bin/wine") << c.what;
        // Each argument stays a separate list element and no shell is involved, so quotes,
        // semicolons and $(id) reach the program as plain text.
        EXPECT_EQ(got.arguments, QStringList{c.path} + c.args) << c.what;
        EXPECT_EQ(got.workingDirectory, c.linuxFolder) << c.what;
        EXPECT_EQ(got.environment.value("WINEPREFIX"), prefix) << c.what;
        EXPECT_EQ(got.environment.value("WINEDEBUG"), "-all") << c.what;
        EXPECT_EQ(got.environment.value("WINEARCH"), "win64") << c.what;
        // An empty load order disables both DLLs. Wine then does not offer to download Mono and
        // Gecko, a dialog that would hold up an unattended install.
        EXPECT_EQ(got.environment.value("WINEDLLOVERRIDES"), "mscoree,mshtml=") << c.what;
        EXPECT_FALSE(got.environment.contains("WINESERVER")) << c.what;
        EXPECT_EQ(got.environment.value("HOME"), "/home/u") << c.what;
    }
}

TEST(FindWineSetup, NeedsWineOnThePathAndTheHelper) {
    QTemporaryDir dir;
    makeDir(dir.path() + "/bin");
    const QString helper = dir.path() + "/orvik-registry.exe";
    const QStringList path{dir.path() + "/bin"};
    // The pieces are added one at a time, so each refusal has one cause: first wine is missing,
    // then only the helper is.
    EXPECT_EQ(findWineSetup(path, helper, "/data/OrvikHub"), std::nullopt) << "no wine";
    touch(dir.path() + "/bin/wine");
    // A newly created file is normally not executable, and a lookup of programs on the path skips
    // such files. The execute bit is what makes this one count as wine.
    QFile(dir.path() + "/bin/wine").setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(findWineSetup(path, helper, "/data/OrvikHub"), std::nullopt) << "no helper";
    touch(helper);
    const auto setup = findWineSetup(path, helper, "/data/OrvikHub");
    ASSERT_TRUE(setup.has_value());
    EXPECT_EQ(setup->wine, dir.path() + "/bin/wine");
    // The prefix is derived from the data folder, which does not exist here. Finding a setup
    // therefore does not require a prepared prefix.
    EXPECT_EQ(setup->prefix, "/data/OrvikHub/wine");
    EXPECT_EQ(setup->registryHelper, helper);
}

TEST(WinePrefixFile, MapsDrivePathsIntoThePrefixOnly) {
    QTemporaryDir dir;
    const QString prefix = dir.path() + "/wine";
    layOutPrefix(prefix);
    makeDir(prefix + "/drive_c/Program Files/Orvik Tweak");
    const QString c = prefix + "/dosdevices/c:";
    struct Case {
        const char* windows;
        std::optional<QString> linux;
    };
    // Folders found on disk take their real spelling: "c:\PROGRAM FILES\orvik tweak" becomes
    // "Program Files/Orvik Tweak". The files themselves were never created, so a missing last part
    // keeps the spelling it was given. Drive D: has no link in this prefix and is still mapped,
    // with a lower-case letter. A path that climbs with "..", is relative, names a network share
    // or starts at the Linux root gives no result.
    const Case cases[] = {
        {R"(C:\Program Files\Orvik Tweak\unins000.exe)", c + "/Program Files/Orvik Tweak/unins000.exe"},
        {R"(c:\PROGRAM FILES\orvik tweak\OrvikTweak.exe)", c + "/Program Files/Orvik Tweak/OrvikTweak.exe"},
        {"C:/Program Files//Orvik Tweak/./x.exe", c + "/Program Files/Orvik Tweak/x.exe"},
        {R"(D:\data\x.exe)", prefix + "/dosdevices/d:/data/x.exe"},
        {R"(C:\Program Files\..\..\..\etc\passwd)", std::nullopt},
        {R"(Program Files\x.exe)", std::nullopt},
        {R"(\\server\share\x.exe)", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(winePrefixFile(prefix, QString::fromUtf8(k.windows)), k.linux) << k.windows;
}

// `wine` played by a script: it appends how it was called to a log (one block per call)
// and exits with FAKE_WINE_EXIT; as `wine wineboot --init` it lays out a prefix.
class FakeWine : public ::testing::Test {
protected:
    void SetUp() override {
        AppSettings::instance().setLocale(QStringLiteral("ru"));
        // The OrvikHub folder is not created here, so a test starts without a prefix until
        // prepare() or a first install runs wineboot.
        prefix = dir.path() + "/OrvikHub/wine";
        log = dir.path() + "/wine.log";
        const QString script = dir.path() + "/wine";
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each call first logs a block from "call" to "end", then acts by its first argument. The
        // wineboot branch exits with 0 before FAKE_WINE_EXIT is read, so a set exit code does not
        // spoil the preparation. In the helper branch, exec replaces the shell with sleep, so
        // ending the process leaves no sleep behind. The default helper mode answers each line it
        // reads with the same version, 1.4.
        f.write("#!/bin/sh\n"
                "{ echo call; echo \"cwd=$(pwd)\"; echo \"WINEPREFIX=$WINEPREFIX\"; echo \"WINEDEBUG=$WINEDEBUG\";\n"
                "  for a in \"$@\"; do echo \"arg=$a\"; done; echo end; } >> \"$FAKE_WINE_LOG\"\n"
                "if [ \"$1\" = wineboot ]; then mkdir -p \"$WINEPREFIX/drive_c\" \"$WINEPREFIX/dosdevices\";\n"
                "  ln -s ../drive_c \"$WINEPREFIX/dosdevices/c:\"; exit 0; fi\n"
                // As the registry helper: how it behaves is FAKE_HELPER.
                "case \"$1\" in *orvik-registry.exe)\n"
                "  case \"$FAKE_HELPER\" in\n"
                "  wrong) echo hello; exec sleep 5;;\n"
                "  silent) printf 'orvik-registry\\t1\\n'; exec sleep 5;;\n"
                "  exits) printf 'orvik-registry\\t1\\n'; exit 0;;\n"
                "  *) printf 'orvik-registry\\t1\\n'; while read -r line; do printf 'values\\tDisplayVersion\\t1.4\\n'; done;;\n"
                "  esac; exit 0;;\n"
                "esac\n"
                "exit \"${FAKE_WINE_EXIT:-0}\"\n");
        // The script must be closed before it is run, because Linux refuses to execute a file that
        // is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script learns its log file and its behaviour from environment variables of the test
        // process, which the started children inherit.
        qputenv("FAKE_WINE_LOG", log.toUtf8());
        qunsetenv("FAKE_WINE_EXIT");
        // The helper's path is only a name here and no such file is created. The script recognises
        // it by its ending and plays the helper itself.
        setup = WineSetup{script, prefix, dir.path() + "/orvik-registry.exe"};
        winePrefix = std::make_shared<WinePrefix>(setup);
        // The installer reads from a fake registry, so its lookups never start wine. The log then
        // holds only preparations, installers, programs and uninstallers. Tests of the real helper
        // build their own WineRegistry.
        registry = std::make_shared<FakeRegistry>();
        installer = std::make_shared<WineInstaller>(
            winePrefix, registry, std::make_shared<WineProcessLauncher>(winePrefix),
            [this](ReleaseFile file, InstallProgress, InstallCancel) -> QCoro::Task<QString> {
                const QString path = dir.path() + "/downloads/" + file.name;
                QDir().mkpath(dir.path() + "/downloads");
                QFile out(path);
                out.open(QIODevice::WriteOnly);
                out.write("MZ");
                out.close();
                co_return path;
            });
        installer->setUninstallWait(std::chrono::milliseconds(10), std::chrono::milliseconds(2000));
    }
    void TearDown() override { qunsetenv("FAKE_WINE_EXIT"); }

    // One block per call of the stand-in wine: its cwd, prefix, debug setting and arguments.
    struct Call {
        QString cwd, prefix, debug;
        QStringList args;
        // Set by the closing "end" line, which tells a finished block from one that is still being
        // written.
        bool complete = false;
    };
    std::vector<Call> calls() const {
        std::vector<Call> out;
        QFile f(log);
        // No log file means that the script was never called, which is a valid answer and not an
        // error. Tests use the empty result to prove that nothing was started.
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
            // "call" opens a new entry and the lines after it fill that entry, with the key cut
            // off by its length: "cwd=/tmp" drops 4 characters and leaves "/tmp". Lines before the
            // first "call" are ignored.
            if (line == "call") out.emplace_back();
            else if (out.empty()) continue;
            else if (line.startsWith("cwd=")) out.back().cwd = line.mid(4);
            else if (line.startsWith("WINEPREFIX=")) out.back().prefix = line.mid(11);
            else if (line.startsWith("WINEDEBUG=")) out.back().debug = line.mid(10);
            else if (line.startsWith("arg=")) out.back().args << line.mid(4);
            else if (line == "end") out.back().complete = true;
        }
        // A detached start may still be writing its block.
        if (!out.empty() && !out.back().complete) out.pop_back();
        // Only the last block can have been dropped as unfinished, so a caller that polls sees a
        // call once its arguments are complete.
        return out;
    }

    static CatalogProduct product(const QString& id, const QString& appId, bool admin) {
        CatalogProduct p;
        p.id = id;
        p.name = id;
        WindowsRelease w;
        w.version = *SemVer::tryParse("1.2.0");
        w.appId = appId;
        // The id is used unchanged, so "mail" gives "Orvikmail.exe" with a small m. Tests that
        // create the executable have to spell it the same way.
        w.exe = "Orvik" + id + ".exe";
        w.admin = admin;
        // What the stand-in download below writes: the check right before the run passes.
        w.installer.name = id + "-setup.exe";
        w.installer.size = 2;
        w.installer.sha256 = QString::fromLatin1(QCryptographicHash::hash("MZ", QCryptographicHash::Sha256).toHex());
        p.windows = w;
        return p;
    }

    QTemporaryDir dir;
    QString prefix, log;
    WineSetup setup;
    std::shared_ptr<WinePrefix> winePrefix;
    std::shared_ptr<FakeRegistry> registry;
    std::shared_ptr<WineInstaller> installer;
};

TEST_F(FakeWine, FirstInstallPreparesThePrefixThenInstallsRunAsPlainRuns) {
    EXPECT_FALSE(winePrefix->isPrepared());
    std::vector<InstallStep> steps;
    auto onStep = [&steps](InstallStep s) { steps.push_back(s); };
    test::await(installer->install(product("mail", "{M}", false), nullptr, {}, onStep));
    // The prepare step comes before the download, and only because the prefix did not exist yet.
    // The second install below shows the list without it.
    EXPECT_EQ(steps, (std::vector<InstallStep>{InstallStep::prepare, InstallStep::download, InstallStep::verify,
                                               InstallStep::install, InstallStep::done}));
    EXPECT_TRUE(winePrefix->isPrepared());

    // An admin release: no prompt, no preparation again, per machine (no /CURRENTUSER).
    steps.clear();
    test::await(installer->install(product("vpn", "{V}", true), nullptr, {}, onStep));
    EXPECT_EQ(steps, (std::vector<InstallStep>{InstallStep::download, InstallStep::verify, InstallStep::install,
                                               InstallStep::done}));

    const auto got = calls();
    // Two installs make three calls, since wineboot runs for the first one only. A count of four
    // would mean that the prefix was prepared again.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].args, (QStringList{"wineboot", "--init"}));
    EXPECT_EQ(got[1].args, QStringList{dir.path() + "/downloads/mail-setup.exe"} + perUserSwitches);
    // The admin release goes through the same plain wine call. It differs from the first install
    // only by the missing /CURRENTUSER switch.
    EXPECT_EQ(got[2].args, QStringList{dir.path() + "/downloads/vpn-setup.exe"} + machineSwitches);
    for (const Call& c : got) {
        EXPECT_EQ(c.prefix, prefix);
        EXPECT_EQ(c.debug, "-all");
    }
    EXPECT_FALSE(QFile::exists(dir.path() + "/downloads/vpn-setup.exe")) << "the installer is deleted after the run";
}

TEST_F(FakeWine, AnInstallerExitCodeIsTheInstallationsFailure) {
    // With the prefix ready beforehand, the installer is the only wine call left in the install,
    // so exit code 5 can come from nowhere else.
    ASSERT_NO_THROW(test::await(winePrefix->prepare()));
    qputenv("FAKE_WINE_EXIT", "5");
    try {
        test::await(installer->install(product("mail", "{M}", false), nullptr, {}, {}));
        FAIL() << "no failure";
    } catch (const InstallFailed& e) {
        EXPECT_EQ(e.code(), 5);
        EXPECT_EQ(QString::fromUtf8(e.what()), "Установка не удалась (код 5)");
    }
    // The downloaded file is deleted after a failed run as well, just as after a successful one.
    EXPECT_FALSE(QFile::exists(dir.path() + "/downloads/mail-setup.exe"));
}

TEST_F(FakeWine, LaunchAndUninstallUseTheRegistrysWindowsPathsAndThePrefixsFiles) {
    ASSERT_NO_THROW(test::await(winePrefix->prepare()));
    QFile::remove(log); // only the calls after the preparation
    const QString folder = prefix + "/drive_c/users/me/AppData/Local/Programs/Orvik Почта";
    makeDir(folder);
    // The trailing backslash is part of the stored location, so file names are appended directly:
    // adding "unins000.exe" gives a complete Windows path.
    const QString windowsFolder = R"(C:\users\me\AppData\Local\Programs\Orvik Почта\)";
    const CatalogProduct mail = product("mail", "{M}", false);
    const QString key = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{M}_is1)";
    registry->put(RegHive::currentUser, key,
                  {{"DisplayVersion", "1.2.0"},
                   {"InstallLocation", windowsFolder},
                   {"UninstallString", "\"" + windowsFolder + "unins000.exe\""}});

    // The program is not in its folder yet.
    EXPECT_THROW(test::await(installer->launch(mail)), InstallRefused);
    // The file is created through its Linux path and then found through the registry's Windows
    // path, which exercises the mapping between the two.
    touch(folder + "/Orvikmail.exe");
    test::await(installer->launch(mail));
    // Detached: its call shows up in the log a moment later.
    const QDeadlineTimer deadline(5000);
    while (calls().empty() && !deadline.hasExpired()) QThread::msleep(20);
    auto got = calls();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args, QStringList{windowsFolder + "Orvikmail.exe"});
    // The recorded folder may lead through the dosdevices/c: link while the expected one goes
    // through drive_c. Resolving the links on both sides makes them comparable.
    EXPECT_EQ(QDir(got[0].cwd).canonicalPath(), QDir(folder).canonicalPath());

    // The uninstaller must exist in the prefix, and passes the checks as its Windows path.
    EXPECT_THROW(test::await(installer->uninstall(mail)), InstallRefused);
    touch(folder + "/unins000.exe");
    // Lets the entry disappear after a few lookups, as a real uninstaller would. The script does
    // not touch the registry, so without this the uninstall would wait for its full limit.
    registry->vanishAfter(RegHive::currentUser, key, 2);
    test::await(installer->uninstall(mail));
    got = calls();
    // One launch and one uninstall give two calls, so the refused attempt before them did not
    // reach wine.
    ASSERT_EQ(got.size(), 2u);
    // The file was checked at its place in the prefix, but wine is given the Windows path as the
    // registry spells it.
    EXPECT_EQ(got[1].args, QStringList{windowsFolder + "unins000.exe"} + uninstallSwitches);
    EXPECT_FALSE(registry->has(RegHive::currentUser, key));

    // Machine-wide entries uninstall without a prompt too.
    const QString tweakKey = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{T}_is1)";
    makeDir(prefix + "/drive_c/Program Files/Orvik Tweak");
    touch(prefix + "/drive_c/Program Files/Orvik Tweak/unins000.exe");
    // This entry has no DisplayVersion: an uninstall needs only the uninstall string and a file
    // that exists.
    registry->put(RegHive::localMachine, tweakKey,
                  {{"InstallLocation", R"(C:\Program Files\Orvik Tweak\)"},
                   {"UninstallString", R"("C:\Program Files\Orvik Tweak\unins000.exe")"}});
    registry->vanishAfter(RegHive::localMachine, tweakKey, 2);
    test::await(installer->uninstall(product("tweak", "{T}", true)));
    got = calls();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].args, QStringList{R"(C:\Program Files\Orvik Tweak\unins000.exe)"} + uninstallSwitches);
}

TEST_F(FakeWine, TheHubDoesNotUpdateItselfThroughWine) {
    // Windows releases are supported in general, yet installSelf is refused. The refusal comes
    // before anything is prepared or started, as the empty call list shows.
    EXPECT_TRUE(installer->installsWindowsReleases());
    EXPECT_THROW(test::await(installer->installSelf(product("hub", "{H}", false), {}, {})), UnsupportedError);
    EXPECT_TRUE(calls().empty());
}

TEST_F(FakeWine, BeforeThePrefixExistsTheRegistryHasNoKeysAndStartsNothing) {
    WineRegistry wineRegistry(winePrefix);
    // Without a prefix a read reports a missing key and the two changes report failure, all
    // without an exception. Starting the helper would cost a wine start only to find an empty
    // registry.
    EXPECT_FALSE(wineRegistry.read(RegHive::currentUser, "Software", {"x"}).has_value());
    EXPECT_FALSE(wineRegistry.writeString(RegHive::currentUser, "Software", "x", "y"));
    EXPECT_FALSE(wineRegistry.deleteValue(RegHive::currentUser, "Software", "x"));
    EXPECT_TRUE(calls().empty()) << "no Wine start just to learn that nothing is installed";
}

TEST_F(FakeWine, TheRegistryHelperIsTakenAtItsWordAndStartedAgainWhenItDied) {
    ASSERT_NO_THROW(test::await(winePrefix->prepare()));
    const QStringList names{"DisplayVersion"};
    // Counts the wine calls whose first argument is the helper's path, so the wineboot call is
    // left out. value(0) yields an empty string for a call without arguments, where an index would
    // be out of range.
    auto helperStarts = [this] {
        int n = 0;
        for (const Call& c : calls()) n += c.args.value(0) == setup.registryHelper ? 1 : 0;
        return n;
    };
    {
        // "answers" matches none of the script's named modes and so falls to the default branch,
        // which keeps replying until its input ends.
        qputenv("FAKE_HELPER", "answers");
        // This local registry hides the fixture's fake one: here the real protocol runs against
        // the script.
        WineRegistry registry(winePrefix);
        for (int i = 0; i < 3; ++i) {
            const auto values = registry.read(RegHive::currentUser, "Software", names);
            ASSERT_TRUE(values.has_value());
            EXPECT_EQ(values->value("DisplayVersion"), "1.4");
        }
        EXPECT_EQ(helperStarts(), 1) << "one helper serves every request";
    }
    struct Case {
        const char* mode;
        int startsAfterTwoReads;
    };
    // "wrong" sends a bad greeting, "silent" greets and then never answers, and "exits" greets and
    // ends. Each must fail within the 500 ms given to the registry. The sleeps last 5 s, so a read
    // that waited for the helper to end by itself would miss the 4 s bound.
    for (const Case c : {Case{"wrong", 2}, Case{"silent", 2}, Case{"exits", 2}}) {
        QFile::remove(log);
        qputenv("FAKE_HELPER", c.mode);
        WineRegistry registry(winePrefix, std::chrono::milliseconds(500));
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(registry.read(RegHive::currentUser, "Software", names), HubError) << c.mode;
        EXPECT_LT(clock.elapsed(), 4000) << c.mode << ": the wait has its deadline";
        EXPECT_THROW(registry.read(RegHive::currentUser, "Software", names), HubError) << c.mode;
        // Two failed reads with two starts show that a broken helper is dropped after its first
        // failure and not asked again.
        EXPECT_EQ(helperStarts(), c.startsAfterTwoReads) << c.mode << ": a broken helper is started afresh";
    }
    // TearDown clears only FAKE_WINE_EXIT, so this variable has to be removed here or it would
    // stay set for later tests in the same process.
    qunsetenv("FAKE_HELPER");
}

using Fields = std::vector<std::string>;

TEST(WineRegistryAnswers, ReadAnswersAreTakenOnlyInTheirExactForm) {
    const QStringList names{"DisplayVersion", "InstallLocation", "UninstallString"};
    using Values = QMap<QString, QString>;
    // A missing key and a key without values are different answers: "nokey" gives nullopt, while
    // "values" alone gives an empty map.
    EXPECT_EQ(WineRegistry::readAnswer({"nokey"}, names), std::nullopt);
    EXPECT_EQ(WineRegistry::readAnswer({"values"}, names), Values());
    // Name and value alternate after the first field. A requested name that has no value is simply
    // left out, so InstallLocation is absent from the map.
    EXPECT_EQ(WineRegistry::readAnswer({"values", "DisplayVersion", "1.4", "UninstallString", "\"C:\\Я\\unins000.exe\""},
                                       names),
              (Values{{"DisplayVersion", "1.4"}, {"UninstallString", "\"C:\\Я\\unins000.exe\""}}));
    // The refused forms include a name without its value, a name that was not asked for, a
    // repeated name, and names out of the requested order: UninstallString may not come before
    // DisplayVersion. "true" is a valid answer, but to another kind of request.
    const Fields broken[] = {
        {},
        {"nokey", "x"},
        {"value"},
        {"values", "DisplayVersion"},
        {"values", "Other", "x"},
        {"values", "DisplayVersion", "1", "DisplayVersion", "2"},
        {"values", "UninstallString", "u", "DisplayVersion", "1"},
        {"true"},
        {"error", "advapi32.dll not available"},
        {"error"},
    };
    for (const Fields& answer : broken)
        EXPECT_THROW(WineRegistry::readAnswer(answer, names), HubError) << answer.size();
    try {
        WineRegistry::readAnswer({"error", "advapi32.dll not available"}, names);
    } catch (const HubError& e) {
        // The helper's own reason has to survive in the exception's text, since it is the only
        // hint at what failed inside wine.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("advapi32.dll not available"));
    }
}

TEST(WineRegistryAnswers, FlagAnswersAreTrueOrFalse) {
    EXPECT_TRUE(WineRegistry::flagAnswer({"true"}));
    EXPECT_FALSE(WineRegistry::flagAnswer({"false"}));
    // The match is exact in case and in field count. "nokey" is fine as an answer to a read, but
    // here it must not be taken for false.
    const Fields broken[] = {{}, {"TRUE"}, {"true", "x"}, {"1"}, {"error", "denied"}, {"nokey"}};
    for (const Fields& answer : broken) EXPECT_THROW(WineRegistry::flagAnswer(answer), HubError);
}

TEST(RegistryProtocol, FieldsSurviveTheLineFormat) {
    namespace protocol = win32::protocol;
    // Holds the characters that the format itself uses, namely tab, line break and percent sign,
    // along with non-ASCII text, an empty field and control characters.
    const Fields fields = {"values", "Name\twith tab", "line\nbreak\r", "100% sure", "Программы", "", "\x7f\x01"};
    const std::string line = protocol::joinLine(fields);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    // Seven fields need six separators. A seventh tab would mean that the one inside "Name\twith
    // tab" was not escaped and would split the field in two.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6);
    EXPECT_EQ(protocol::splitLine(line), fields);
    // An escape is a percent sign and the byte's two hex digits: % is 0x25 and tab is 0x09. The
    // percent sign must be escaped too, or a literal "%09" in a value would come back as a tab.
    EXPECT_EQ(protocol::escapeField("a%b\tc"), "a%25b%09c");
    // Covers escapes that are cut short, digits that are not hex, and raw control characters,
    // which a correct writer would have escaped. The literal "a\x01" "b" is split because the
    // compiler would otherwise read \x01b as one hex escape.
    for (const char* bad : {"%", "%4", "%G1", "a\x01" "b", "x\ry", "%zz"})
        EXPECT_EQ(protocol::unescapeField(bad), std::nullopt) << bad;
    // The three escapes are the UTF-8 bytes of the euro sign, so multi-byte characters are rebuilt
    // byte by byte.
    EXPECT_EQ(protocol::unescapeField("%e2%82%ac"), "\xe2\x82\xac") << "lower-case hex is read too";
}

} // namespace
} // namespace orvik
