/*
 * Drives WindowsInstaller against a fake registry, a fake launcher, a local download function and
 * a list of paths that count as existing, so no Windows is needed. The fixture's make() wires
 * these together. A test sets up the fakes, awaits one operation, then compares the launcher's
 * recorded calls, the reported steps and the Russian error text. Steps and downloads are logged
 * into one vector, which is how their relative order is checked. Tests that replace the registry
 * build a new installer afterwards, and loops clear the recorded calls between rounds.
 */
#include "core/install/windows_installer.h"

#include "core/catalog/catalog.h"
#include "core/install/inno.h"
#include "core/l10n/app_settings.h"
#include "install_fakes.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

namespace orvik {
namespace {

using test::FakeLauncher;
using test::FakeRegistry;
using Kind = FakeLauncher::Kind;

const QString appId = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
const QString machineKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + appId + "_is1";
const QString wowKey =
    QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + appId + "_is1";
// The per-user entry has the same path as the 64-bit machine entry. Only the hive passed beside it
// tells the two apart, so a lookup has to carry both.
const QString userKey = machineKey;
const QString folder = QStringLiteral("C:\\Users\\a\\AppData\\Local\\Programs\\Orvik Notes");

CatalogProduct product(bool admin) {
    CatalogProduct p;
    p.id = QStringLiteral("notes");
    p.name = QStringLiteral("Orvik Notes");
    WindowsRelease w;
    w.version = SemVer{2, 0, 0};
    w.appId = appId;
    w.exe = QStringLiteral("Notes.exe");
    w.admin = admin;
    w.installer.name = QStringLiteral("notes-setup.exe");
    // Size and hash describe the four bytes "MZ.." that download() writes below. Change one place
    // without the other and the installer's verification refuses the file in each test that
    // expects a run.
    w.installer.size = 4;
    w.installer.sha256 = QString::fromLatin1(QCryptographicHash::hash("MZ..", QCryptographicHash::Sha256).toHex());
    p.windows = w;
    return p;
}

CatalogProduct androidOnly() {
    CatalogProduct p;
    p.id = QStringLiteral("id");
    return p;
}

QMap<QString, QString> entry(const QString& version, const QString& location, const QString& uninstall) {
    return {{QStringLiteral("DisplayVersion"), version},
            {QStringLiteral("InstallLocation"), location},
            {QStringLiteral("UninstallString"), uninstall}};
}

// Runs an action and returns the text of the HubError it throws. Normal completion gives "<no
// error>", so a missing failure shows up as a readable text mismatch. Exceptions of other types
// pass through to the test.
QString message(const std::function<void()>& action) {
    try {
        action();
    } catch (const HubError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

class WindowsInstallerTest : public ::testing::Test {
protected:
    void SetUp() override { AppSettings::instance().setLocale(QStringLiteral("ru")); }

    // The download and existence lambdas capture the fixture, so changes to existing,
    // downloadError or afterDownload take effect on an installer that is already built. A new
    // object assigned to registry calls for another make().
    WindowsInstaller make() {
        WindowsInstaller installer(
            registry, launcher,
            [this](ReleaseFile file, InstallProgress onProgress, InstallCancel cancel) {
                return download(std::move(file), std::move(onProgress), std::move(cancel));
            },
            [this](const QString& path) { return existing.contains(path); });
        // Polls every 10 ms and gives up after 2 s, which keeps the uninstall tests quick without
        // making them depend on exact timing.
        installer.setUninstallWait(std::chrono::milliseconds(10), std::chrono::milliseconds(2000));
        return installer;
    }

    // Writes the "verified" installer into the downloads folder, as the real download does.
    QCoro::Task<QString> download(ReleaseFile file, InstallProgress onProgress, InstallCancel cancel) {
        steps.push_back(-1); // marks where the download ran among the steps
        seenCancel = cancel;
        // Thrown after the -1 marker but before a file is written, so a failed download leaves a
        // trace in steps and nothing on disk.
        if (downloadError) throw DownloadFailed(QStringLiteral("нет связи"));
        if (onProgress) onProgress(file.size, file.size);
        const QString path = data.dataDir() + "/" + file.name;
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("MZ..");
        out.close();
        // Runs after the file is closed and before its path is returned, which is the gap between
        // the download's end and the installer's own verification.
        if (afterDownload) afterDownload(path); // another process, once the download verified it
        co_return path;
    }

    InstallStepCallback stepRecorder() {
        return [this](InstallStep step) { steps.push_back(static_cast<int>(step)); };
    }

    test::TempDataDir data;
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    QStringList existing;
    bool downloadError = false;
    std::function<void(const QString&)> afterDownload;
    InstallCancel seenCancel;
    std::vector<int> steps;
};

// Steps are kept as plain ints so that they can share a vector with the -1 that download() pushes.
const int D = static_cast<int>(InstallStep::download), V = static_cast<int>(InstallStep::verify),
          I = static_cast<int>(InstallStep::install), F = static_cast<int>(InstallStep::done);

TEST_F(WindowsInstallerTest, InstallsSilentlyPerUserOrElevatedAndDeletesTheInstaller) {
    struct Case {
        bool admin;
        Kind kind;
        QStringList args;
    };
    const QStringList common{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"};
    // The admin flag changes two things together: the launcher method used, and whether
    // /CURRENTUSER is added. An elevated run goes without that switch.
    for (const Case& c : {Case{false, Kind::run, common + QStringList{"/CURRENTUSER"}},
                          Case{true, Kind::runElevated, common}}) {
        // The fakes outlive each round, so their records are cleared here. Otherwise the second
        // case would find two calls and a doubled step list.
        launcher->calls.clear();
        steps.clear();
        WindowsInstaller installer = make();
        auto cancel = std::make_shared<CancelSignal>();
        std::vector<std::pair<qint64, qint64>> progress;
        test::await(installer.install(product(c.admin), cancel,
                                      [&](qint64 r, qint64 t) { progress.emplace_back(r, t); }, stepRecorder()));
        ASSERT_EQ(launcher->calls.size(), 1u);
        EXPECT_EQ(launcher->calls[0].kind, c.kind);
        EXPECT_EQ(launcher->calls[0].args, c.args);
        EXPECT_FALSE(QFile::exists(launcher->calls[0].path)) << "the installer is deleted after success";
        // The download step is announced before the download function runs (-1), and verify comes
        // only after it has returned.
        EXPECT_EQ(steps, (std::vector<int>{D, -1, V, I, F}));
        EXPECT_EQ(seenCancel, cancel);
        // download() reports progress once, with the full size for both numbers: 4 of 4 bytes. The
        // installer has to hand that on unchanged.
        EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{4, 4}}));
    }
}

TEST_F(WindowsInstallerTest, ResultCheckMapsDeclinedPromptExitCodesAndStartFailures) {
    struct Case {
        bool admin;
        qint64 result;
        bool failToStart;
        QString text;
    };
    // Positive results are exit codes and keep their number: 5 gives "код 5". Negative ones mean
    // the installer never ran: -2 is shown as "код 2" with the could-not-start text, and -1223 is
    // the declined prompt. With failToStart the launcher's own exception text comes through as it
    // is.
    const Case cases[] = {
        {true, -1223, false, QStringLiteral("Вы отменили запрос прав администратора")},
        {false, 5, false, QStringLiteral("Установка не удалась (код 5)")},
        {true, 8, false, QStringLiteral("Установка не удалась (код 8)")},
        {true, -2, false, QStringLiteral("Не удалось запустить установщик (код 2)")},
        {false, 0, true, QStringLiteral("cannot start")},
    };
    for (const Case& c : cases) {
        launcher->calls.clear();
        steps.clear();
        launcher->result = c.result;
        launcher->failToStart = c.failToStart;
        WindowsInstaller installer = make();
        EXPECT_EQ(message([&] { test::await(installer.install(product(c.admin), nullptr, {}, stepRecorder())); }),
                  c.text);
        ASSERT_EQ(launcher->calls.size(), 1u);
        EXPECT_FALSE(QFile::exists(launcher->calls[0].path)) << "deleted after a failure too: " << c.result;
        EXPECT_EQ(steps, (std::vector<int>{D, -1, V, I})) << "no done step after a failure";
    }
    // The texts were compared above. This part pins the exception types, because callers tell a
    // cancelled prompt from a failure by type and read the exit code from code().
    launcher->failToStart = false;
    launcher->result = -1223;
    WindowsInstaller installer = make();
    try {
        test::await(installer.install(product(true), nullptr, {}, {}));
        ADD_FAILURE();
    } catch (const InstallCancelled&) {
    }
    launcher->result = 5;
    try {
        test::await(installer.install(product(false), nullptr, {}, {}));
        ADD_FAILURE();
    } catch (const InstallFailed& e) {
        EXPECT_EQ(e.code(), 5);
    }
}

TEST_F(WindowsInstallerTest, AnInstallerChangedAfterItsDownloadIsRefusedBeforeItRuns) {
    // Builds a swap action that keeps its own copy of the bytes, since it is called long after
    // rewrite() has returned. Truncating matters for the shorter contents: without it, old bytes
    // could stay behind the new ones.
    const auto rewrite = [](const QByteArray& bytes) {
        return [bytes](const QString& path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const QString&)> swap;
        bool runs;
    };
    // "MZ!!" has the same four bytes of length as "MZ..", so only the hash can reveal it. The
    // longer and emptied files differ in size as well, and the deleted one leaves nothing to read.
    // A null swap leaves the download as it was.
    const Case cases[] = {
        {"untouched", nullptr, true},
        {"same size, other bytes", rewrite("MZ!!"), false},
        {"longer", rewrite("MZ..evil"), false},
        {"emptied", rewrite(""), false},
        {"deleted", [](const QString& path) { QFile::remove(path); }, false},
    };
    for (const bool admin : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (admin ? " (elevated)" : ""));
            launcher->calls.clear();
            afterDownload = c.swap;
            WindowsInstaller installer = make();
            // One installer serves both entry points. Each call downloads again, so the file that
            // the first round deleted or changed does not affect the second.
            for (const bool self : {false, true}) {
                launcher->calls.clear();
                try {
                    if (self)
                        test::await(installer.installSelf(product(admin), {}, {}));
                    else
                        test::await(installer.install(product(admin), nullptr, {}, {}));
                    EXPECT_TRUE(c.runs) << "a changed installer was started";
                } catch (const DownloadFailed& e) {
                    EXPECT_FALSE(c.runs);
                    // A missing file is reported in the same way as changed bytes, so callers have
                    // one kind of failure to handle.
                    EXPECT_TRUE(e.hashMismatch());
                }
                EXPECT_EQ(launcher->calls.size(), c.runs ? 1u : 0u);
                if (!c.runs) {
                    // The refused file is removed too, so it cannot be picked up again from the
                    // downloads folder.
                    EXPECT_FALSE(QFile::exists(data.dataDir() + "/notes-setup.exe"));
                }
            }
        }
    }
}

TEST_F(WindowsInstallerTest, AFailedDownloadRunsNothing) {
    downloadError = true;
    WindowsInstaller installer = make();
    // The reason from the download is put behind a general prefix: "нет связи" becomes "Загрузка
    // не удалась: нет связи".
    EXPECT_EQ(message([&] { test::await(installer.install(product(false), nullptr, {}, stepRecorder())); }),
              QStringLiteral("Загрузка не удалась: нет связи"));
    EXPECT_TRUE(launcher->calls.empty());
    // Verify is missing from the list, so the flow stopped inside the download and never went on
    // to check or start a file.
    EXPECT_EQ(steps, (std::vector<int>{D, -1}));
}

TEST_F(WindowsInstallerTest, InstallSelfStartsTheInstallerWithRestartAndDoesNotWait) {
    const QStringList common{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                             "/RESTARTAPPLICATIONS"};
    for (bool admin : {false, true}) {
        launcher->calls.clear();
        steps.clear();
        WindowsInstaller installer = make();
        // The hub's own installer goes through start for both kinds of release. Elevation travels
        // in the options here, where a normal install picks runElevated instead.
        test::await(installer.installSelf(product(admin), {}, stepRecorder()));
        ASSERT_EQ(launcher->calls.size(), 1u);
        const auto& call = launcher->calls[0];
        EXPECT_EQ(call.kind, Kind::start);
        EXPECT_EQ(call.args, admin ? common : common + QStringList{"/CURRENTUSER"});
        EXPECT_EQ(call.options.elevated, admin);
        EXPECT_TRUE(call.options.workingDirectory.isEmpty());
        EXPECT_TRUE(QFile::exists(call.path)) << "the hub's installer stays for the restart";
        // installSelf has no cancel parameter, so the download receives a null signal and has to
        // cope with one.
        EXPECT_EQ(seenCancel, nullptr);
        // The list ends at install. Nothing waits for the started program, so its success is not
        // known and done is not reported.
        EXPECT_EQ(steps, (std::vector<int>{D, -1, V, I}));
    }
}

TEST_F(WindowsInstallerTest, ProductsWithoutAWindowsReleaseAreRefused) {
    WindowsInstaller installer = make();
    EXPECT_FALSE(installer.supports(androidOnly()));
    EXPECT_TRUE(installer.supports(product(false)));
    // Asking about a product without a Windows release is no error: it simply counts as not
    // installed. The actions below throw instead, and uninstall words its refusal differently from
    // the others.
    EXPECT_FALSE(test::await(installer.installed(androidOnly())).has_value());
    const QString notWindows = QStringLiteral("Программа не для Windows");
    EXPECT_EQ(message([&] { test::await(installer.install(androidOnly(), nullptr, {}, {})); }), notWindows);
    EXPECT_EQ(message([&] { test::await(installer.installSelf(androidOnly(), {}, {})); }), notWindows);
    EXPECT_EQ(message([&] { test::await(installer.launch(androidOnly())); }), notWindows);
    EXPECT_EQ(message([&] { test::await(installer.uninstall(androidOnly())); }),
              QStringLiteral("Программа не установлена"));
    // The same installer now answers in English, so the text is chosen when the error arises and
    // not when the installer is built. SetUp puts the Russian locale back for the next test.
    AppSettings::instance().setLocale(QStringLiteral("en"));
    EXPECT_EQ(message([&] { test::await(installer.launch(androidOnly())); }), QStringLiteral("Not a Windows app"));
    EXPECT_TRUE(launcher->calls.empty());
}

TEST_F(WindowsInstallerTest, InstalledReadsTheFirstEntryThatOpens) {
    struct Case {
        const char* what;
        std::vector<std::tuple<RegHive, QString, QString>> keys; // hive, path, DisplayVersion ("" = no values)
        // The outer level says whether an entry was found, the inner one whether its version could
        // be read. "1.4" gives an engaged outer value with an empty inner one, while std::nullopt
        // means no entry at all.
        std::optional<std::optional<SemVer>> expected;           // outer none: not installed
    };
    // The expected order is the 64-bit machine key, then WOW6432Node, then the user's hive. The
    // first two cases add their keys in the opposite order, so the order of insertion cannot
    // decide. " 1.5.2 " also shows that spaces around a version are ignored.
    const Case cases[] = {
        {"64-bit entry wins over WOW6432Node",
         {{RegHive::localMachine, wowKey, "1.0.0"}, {RegHive::localMachine, machineKey, "2.1.0"}},
         std::optional<SemVer>(SemVer{2, 1, 0})},
        {"WOW6432Node before the user's",
         {{RegHive::currentUser, userKey, "3.0.0"}, {RegHive::localMachine, wowKey, " 1.5.2 "}},
         std::optional<SemVer>(SemVer{1, 5, 2})},
        {"per-user only", {{RegHive::currentUser, userKey, "3.0.0"}}, std::optional<SemVer>(SemVer{3, 0, 0})},
        {"two-part version: installed without a version", {{RegHive::currentUser, userKey, "1.4"}},
         std::optional<SemVer>()},
        {"key without values still counts", {{RegHive::currentUser, userKey, ""}}, std::optional<SemVer>()},
        {"no key anywhere", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        registry = std::make_shared<FakeRegistry>();
        for (const auto& [hive, path, version] : c.keys)
            registry->put(hive, path,
                          version.isEmpty() ? QMap<QString, QString>{}
                                            : QMap<QString, QString>{{QStringLiteral("DisplayVersion"), version}});
        WindowsInstaller installer = make();
        const auto info = test::await(installer.installed(product(false)));
        ASSERT_EQ(info.has_value(), c.expected.has_value()) << c.what;
        if (info) {
            EXPECT_EQ(info->version, *c.expected) << c.what;
        }
    }
}

TEST_F(WindowsInstallerTest, LaunchStartsTheExecutableInItsFolderOrRefuses) {
    // InstallLocation is stored here with a trailing backslash. The launch must still yield a path
    // with a single separator and a working directory without one.
    registry->put(RegHive::currentUser, userKey, entry("2.0.0", folder + "\\", "\"" + folder + "\\unins000.exe\""));
    const QString exe = folder + "\\Notes.exe";
    WindowsInstaller installer = make();
    const QString missing = QStringLiteral("Не нашли программу в папке установки");
    // The registry entry exists but the list of existing files is still empty, so a registered
    // program whose executable is gone is refused before the launcher is called. Adding the path
    // next makes the same installer accept it.
    EXPECT_EQ(message([&] { test::await(installer.launch(product(false))); }), missing) << "executable deleted";
    existing << exe;
    test::await(installer.launch(product(false)));
    ASSERT_EQ(launcher->calls.size(), 1u);
    EXPECT_EQ(launcher->calls[0].kind, Kind::start);
    EXPECT_EQ(launcher->calls[0].path, exe);
    EXPECT_TRUE(launcher->calls[0].args.isEmpty());
    EXPECT_FALSE(launcher->calls[0].options.elevated);
    EXPECT_EQ(launcher->calls[0].options.workingDirectory, folder);

    registry = std::make_shared<FakeRegistry>();
    WindowsInstaller noEntry = make();
    EXPECT_EQ(message([&] { test::await(noEntry.launch(product(false))); }), missing);
}

TEST_F(WindowsInstallerTest, UninstallRunsOnlyACheckedUninstallerElevatedForMachineEntries) {
    const QStringList switches{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"};
    const QString unins = folder + "\\unins000.exe";
    existing << unins;
    // The hive decides the elevation, not the product: product(false) is used in each round, yet
    // both machine entries are removed with runElevated.
    for (const auto& [hive, path, kind] : {std::tuple{RegHive::localMachine, machineKey, Kind::runElevated},
                                           std::tuple{RegHive::localMachine, wowKey, Kind::runElevated},
                                           std::tuple{RegHive::currentUser, userKey, Kind::run}}) {
        registry = std::make_shared<FakeRegistry>();
        registry->put(hive, path, entry("2.0.0", folder + "\\", "\"" + unins + "\""));
        launcher->calls.clear();
        // The entry has to disappear once the uninstaller runs, or uninstall would wait out its 2
        // s limit. The init captures copy hive and path because C++17 lambdas cannot capture
        // structured bindings by name.
        launcher->onRun = [this, hive = hive, path = path] { registry->vanishAfter(hive, path, 0); };
        WindowsInstaller installer = make();
        test::await(installer.uninstall(product(false)));
        ASSERT_EQ(launcher->calls.size(), 1u);
        EXPECT_EQ(launcher->calls[0].kind, kind);
        EXPECT_EQ(launcher->calls[0].path, unins);
        EXPECT_EQ(launcher->calls[0].args, switches);
    }
    launcher->onRun = nullptr;

    const QString refused =
        QStringLiteral("Путь удаления не прошёл проверку, удалите программу через параметры Windows");
    struct Bad {
        const char* what;
        QString uninstallString;
    };
    // The first case names an uninstaller that does exist, so the extra switch alone causes the
    // refusal. The third has a fitting name but no file. In each case the launcher must stay
    // untouched, as the string comes from the registry and is not run unchecked.
    for (const Bad& b : {Bad{"switch after the path", "\"" + unins + "\" /SILENT"},
                         Bad{"other name", "\"" + folder + "\\uninst.exe\""},
                         Bad{"file not there", "\"" + folder + "\\unins001.exe\""}, Bad{"no string", ""}}) {
        registry = std::make_shared<FakeRegistry>();
        registry->put(RegHive::currentUser, userKey, entry("2.0.0", folder, b.uninstallString));
        launcher->calls.clear();
        WindowsInstaller installer = make();
        EXPECT_EQ(message([&] { test::await(installer.uninstall(product(false))); }), refused) << b.what;
        EXPECT_TRUE(launcher->calls.empty()) << b.what;
    }

    registry = std::make_shared<FakeRegistry>();
    registry->put(RegHive::currentUser, userKey, entry("2.0.0", folder, "\"" + unins + "\""));
    // A failing exit code ends the uninstall with an exception, although the entry is still
    // present. The text is the same one that a failed installation uses.
    launcher->result = 5;
    WindowsInstaller failing = make();
    EXPECT_EQ(message([&] { test::await(failing.uninstall(product(false))); }),
              QStringLiteral("Установка не удалась (код 5)"));
}

TEST_F(WindowsInstallerTest, UninstallReturnsOnlyOnceTheEntryIsGoneWithinItsLimit) {
    const QString unins = folder + "\\unins000.exe";
    existing << unins;
    registry->put(RegHive::currentUser, userKey, entry("2.0.0", folder, "\"" + unins + "\""));
    // Like Inno's uninstaller: exit code 0 first, the key goes a few polls later.
    launcher->onRun = [this] { registry->vanishAfter(RegHive::currentUser, userKey, 5); };
    WindowsInstaller installer = make();
    test::await(installer.uninstall(product(false)));
    EXPECT_FALSE(registry->has(RegHive::currentUser, userKey)) << "returned before the entry went";
    EXPECT_FALSE(test::await(installer.installed(product(false))).has_value());

    // An entry that never goes: the wait ends at its limit and the program still shows.
    registry->put(RegHive::currentUser, userKey, entry("2.0.0", folder, "\"" + unins + "\""));
    launcher->onRun = nullptr;
    // The wait can be changed on an installer that has already been used. It now polls every 20 ms
    // for at most 300 ms.
    installer.setUninstallWait(std::chrono::milliseconds(20), std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    test::await(installer.uninstall(product(false)));
    // The lower bound sits 20 ms under the limit to allow for timer rounding. The upper one only
    // proves that the wait ends, with plenty of room for a slow machine.
    EXPECT_GE(clock.elapsed(), 280);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(test::await(installer.installed(product(false))).has_value());
}

} // namespace
} // namespace orvik
