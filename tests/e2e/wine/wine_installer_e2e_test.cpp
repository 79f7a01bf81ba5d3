// Install, detect, open, update, remove under Wine: the hub's installer against the
// simulator's real stand-in installers (one per product, with the catalog's sizes and
// digests), run in a prefix of this test's own. One prefix serves the whole run.
#include "core/catalog/catalog.h"
#include "core/catalog/catalog_service.h"
#include "core/install/download_verified.h"
#include "core/install/inno.h"
#include "core/install/wine_installer.h"
#include "core/install/wine_registry.h"
#include "core/l10n/app_settings.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/vendor_sim_process.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace orvik {
namespace {

// The download function handed to WineInstaller::make. It takes its arguments by value, so they
// live in the coroutine's own frame and survive each suspension, whatever the caller does with its
// copies.
QCoro::Task<QString> download(ReleaseFile file, InstallProgress onProgress, InstallCancel cancel) {
    co_return co_await downloadVerified(std::move(file), std::move(onProgress), std::move(cancel));
}

// The Wine prefix, its setup and the installer are static and shared by the tests, while each test
// gets a simulator of its own. What one test leaves installed the next one will find, so the tests
// that install a program also uninstall it at the end.
class WineFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString wine = QStandardPaths::findExecutable("wine");
        // A missing tool is not reported here but kept in skip, which SetUp turns into a skipped
        // test. On these early returns data and installer stay null.
        if (wine.isEmpty()) {
            skip = "Wine is not installed (./scripts/deps installs scripts/packages/win32.txt)";
            return;
        }
        for (const QString& file : {QStringLiteral(ORVIK_REGISTRY_HELPER),
                                    QStringLiteral(ORVIK_STANDIN_DIR "/standin_setup.exe")})
            if (!QFileInfo::exists(file)) {
                skip = "not built (MinGW missing?): " + file.toStdString();
                return;
            }
        data = new test::TempDataDir;
        // The prefix lies inside the temporary data folder, so it goes when that folder is
        // deleted. The installer is made from this setup, so the setup must be filled in first.
        setup = WineSetup{wine, data->dataDir() + "/wine", QStringLiteral(ORVIK_REGISTRY_HELPER)};
        installer = WineInstaller::make(setup, &download);
    }
    static void TearDownTestSuite() {
        installer.reset(); // ends the registry helper
        // Null when the suite was skipped; then there is no prefix and no server to end.
        if (data) {
            // The prefix's server goes with the folder.
            QProcess kill;
            // The environment is derived from the same setup as the installer's, so the kill
            // reaches the server of this prefix and not one the user has running elsewhere.
            kill.setProcessEnvironment(wineEnvironment(setup, QProcessEnvironment::systemEnvironment()));
            kill.start("wineserver", {"-k"});
            // Waits for the command before the folder is deleted, so the server is not still
            // writing into it.
            kill.waitForFinished(10000);
            delete data;
            data = nullptr;
        }
    }
    void SetUp() override {
        // Checked first, so a skipped suite never starts a simulator or reaches the null
        // installer.
        if (!skip.empty()) GTEST_SKIP() << skip;
        // The failing-installer test compares the English error text.
        AppSettings::instance().setLocale("en");
        sim = std::make_unique<test::VendorSimProcess>("default", QStringList{"--installers", ORVIK_STANDIN_DIR});
        if (!sim->ready()) GTEST_SKIP() << sim->failure().toStdString();
    }
    void TearDown() override { sim.reset(); }

    // The catalog as the hub takes it: fetched, signature-checked.
    CatalogProduct product(const QString& id) {
        // Refreshes on every call, so after a change of scenario the same id gives the new
        // release: "notes" is 2.1.0 at first and 2.2.0 under "updates". Failures are thrown
        // because gtest's ASSERT macros cannot be used in a function that returns a value; gtest
        // turns the exception into a failed test.
        test::await(CatalogService::instance().refresh());
        const auto catalog = CatalogService::instance().catalog();
        if (!catalog) throw std::runtime_error("no catalog");
        for (const CatalogProduct& p : catalog->products)
            if (p.id == id) return p;
        throw std::runtime_error("no product " + id.toStdString());
    }
    std::optional<InstalledInfo> installed(const CatalogProduct& p) { return test::await(installer->installed(p)); }
    // The program's launch marker in the prefix, wherever its folder is.
    static QString marker(const QString& exe) {
        // Looks for the exe anywhere on drive C and then for launched.txt beside it. The result is
        // empty both when the program has not run yet and when its folder is gone, so the tests
        // use it for either check.
        QDirIterator it(setup.prefix + "/drive_c", {exe}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString program = it.next();
            const QString m = QFileInfo(program).absolutePath() + "/launched.txt";
            if (QFileInfo::exists(m)) return m;
        }
        return {};
    }

    static inline std::string skip;
    static inline test::TempDataDir* data = nullptr;
    static inline WineSetup setup;
    static inline std::shared_ptr<WineInstaller> installer;
    std::unique_ptr<test::VendorSimProcess> sim;
};

TEST_F(WineFlow, InstallOpenUpdateRemoveAPerUserProgram) {
    CatalogProduct notes = product("notes");
    ASSERT_FALSE(installed(notes).has_value());
    std::vector<InstallStep> steps;
    qint64 received = 0;
    test::await(installer->install(
        notes, nullptr, [&received](qint64 r, qint64) { received = r; },
        [&steps](InstallStep s) { steps.push_back(s); }));
    // received holds the last progress value, so this also checks that the reports went up to the
    // full size.
    EXPECT_EQ(received, notes.windows->installer.size) << "the real stand-in, at its catalog size";
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), InstallStep::done);
    auto info = installed(notes);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->version, SemVer::tryParse("2.1.0"));
    // Reads the uninstall entry straight from the prefix's registry, because the hive is what
    // tells a per-user install from a per-machine one.
    const auto entry = Inno::find(WineRegistry(installer->prefix()), notes.windows->appId);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->hive, RegHive::currentUser);

    test::await(installer->launch(notes));
    // The launched program writes its marker in its own time, so look every 100 ms for at most 20
    // seconds.
    QDeadlineTimer deadline(20000);
    while (marker("OrvikNotes.exe").isEmpty() && !deadline.hasExpired()) QThread::msleep(100);
    ASSERT_FALSE(marker("OrvikNotes.exe").isEmpty()) << "the program did not run";
    QFile m(marker("OrvikNotes.exe"));
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_TRUE(m.readAll().toLower().contains("orviknotes")) << "it runs in its install folder";

    sim->switchScenario("updates");
    // The product must be fetched again: install() works from the release in the object it is
    // given, and the old one still describes 2.1.0.
    notes = product("notes");
    ASSERT_EQ(notes.windows->version, *SemVer::tryParse("2.2.0"));
    test::await(installer->install(notes, nullptr, {}, {}));
    info = installed(notes);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->version, SemVer::tryParse("2.2.0"));

    test::await(installer->uninstall(notes));
    EXPECT_FALSE(installed(notes).has_value());
    EXPECT_TRUE(marker("OrvikNotes.exe").isEmpty()) << "the folder went with the uninstall";
}

TEST_F(WineFlow, AnAdminReleaseInstallsPerMachineWithoutAPrompt) {
    const CatalogProduct vpn = product("vpn");
    ASSERT_TRUE(vpn.windows->admin);
    test::await(installer->install(vpn, nullptr, {}, {}));
    const auto entry = Inno::find(WineRegistry(installer->prefix()), vpn.windows->appId);
    ASSERT_TRUE(entry.has_value());
    // The counterpart of the per-user test: an admin release is registered under the machine hive
    // and lands in Program Files.
    EXPECT_EQ(entry->hive, RegHive::localMachine);
    EXPECT_EQ(entry->version, SemVer::tryParse("3.8.2"));
    EXPECT_TRUE(entry->location->contains("Program Files")) << entry->location->toStdString();
    test::await(installer->uninstall(vpn));
    EXPECT_FALSE(installed(vpn).has_value());
}

TEST_F(WineFlow, AFailingInstallerReportsItsExitCodeAndInstallsNothing) {
    sim->loadScenario(Json{{"extends", "default"},
                           {"name", "failing-mail"},
                           {"catalog", {{"products", Json::array({{{"id", "mail"},
                                                                    {"name", "Orvik Mail"},
                                                                    {"description", {{"ru", "Почта"}, {"en", "Mail"}}},
                                                                    {"windows",
                                                                     {{"version", "1.12.0"},
                                                                      {"date", "2026-11-14"},
                                                                      {"appId", "{3C9E5B1D-7A24-4F6E-8D03-B1C4E6A2F958}"},
                                                                      {"exe", "OrvikMail.exe"},
                                                                      {"admin", false},
                                                                      {"standinExit", 5},
                                                                      {"installer",
                                                                       {{"name", "OrvikMail-1.12.0-setup.exe"},
                                                                        {"size", 1}}}}}}})}}}});
    const CatalogProduct mail = product("mail");
    try {
        test::await(installer->install(mail, nullptr, {}, {}));
        // Reached when install() returns normally. An exception of another type is not caught
        // below and fails the test as well.
        FAIL() << "the failing installer passed";
    } catch (const InstallFailed& e) {
        EXPECT_EQ(e.code(), 5);
        EXPECT_STREQ(e.what(), "Installation failed (code 5)");
    }
    EXPECT_FALSE(installed(mail).has_value());
}

} // namespace
} // namespace orvik
