/*
 * Drives the programs controller through scans, installs, removals and updates, with a fake feed
 * for the catalog and a fake installer for the machine. A test sets up what is installed, which
 * jobs wait and which fail, then publishes the catalog and starts the controller. From there it
 * reads row states, the signals sent and the installer's call log, so both results and their order
 * are checked. The hub, the program that shows the list, updates by its own path with its own
 * progress and error, and much of the later code covers how that path and ordinary jobs keep out
 * of each other's way.
 */
#include "core/install/windows_installer.h"
#include "features/programs/install_error_text.h"
#include "features/programs/programs.h"
#include "tests/features/programs/fakes.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <QOperatingSystemVersion>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace orvik;
using test::catalogOf;
using test::product;

namespace {

// The controller and the test share one fake installer: installerSource reads the member at call
// time, so changes a test makes to the fake apply from the controller's next use of it.
class ProgramsTest : public ::testing::Test {
protected:
    // canUpdateSelf has to be replaced because the default check answers false for the fake
    // installer, and then no test could see a hub update. The hub's own version is 1.0.1
    // throughout, so a catalog hub of 1.0.0 is old and 1.1.0 is new.
    ProgramsTest() {
        programs.installerSource = [this] { return installer; };
        programs.canUpdateSelf = [](const PlatformInstaller&) { return true; };
        programs.versionService = [] { return QStringLiteral("1.0.1+2"); };
    }

    // Publishes the catalog, then brings the controller up (its first scan finishes at once
    // with the fake installer).
    void start(std::vector<CatalogProduct> products) {
        // The catalog must be in place before init, since without one nothing is scanned and the
        // assertion below would fail. Installed versions must also be set before this call if the
        // first scan is to see them.
        feed.catalog = catalogOf(std::move(products));
        test::await(programs.init());
        // ASSERT returns only from this helper, so after a failure here the calling test still
        // runs on.
        ASSERT_TRUE(programs.scanned());
    }

    // The row state of `id` at every notification from now on.
    std::vector<RowState>& watch(const CatalogProduct& p) {
        // Takes a snapshot inside the signal, so short-lived states are caught too. Call it after
        // start to leave the first scan out; a second call in one test would add to the same list.
        QObject::connect(&programs, &Programs::changed, &programs,
                         [this, p] { seen.push_back(programs.stateOf(p)); });
        return seen;
    }

    // Declared first, so it is built before the controller and destroyed after it.
    test::TempDataDir dir;
    test::FakeFeed feed;
    std::shared_ptr<test::FakeInstaller> installer = std::make_shared<test::FakeInstaller>();
    // Built from the feed, which therefore has to be declared above it. The hooks are assigned
    // later, in the constructor body.
    Programs programs{feed.feed()};
    std::vector<RowState> seen;
};

// An empty windows or android field means the catalog has no release for that platform. With
// installed set to false, installedVersion is not used.
struct PhaseCase {
    const char* name;
    bool isWindows;
    std::optional<QString> windows;  // catalog Windows version
    std::optional<QString> android;  // catalog Android version
    bool installed;
    std::optional<QString> installedVersion;
    RowPhase expected;
    // GoogleTest finds this by argument lookup and prints the case name on failure instead of the
    // raw bytes of the struct.
    friend void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }
};

class PhaseTable : public ProgramsTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(PhaseTable, BasePhaseFromInstalledAndCatalogVersions) {
    const PhaseCase& c = GetParam();
    installer->windowsReleases = c.isWindows;
    if (c.installed)
        installer->setInstalled("vpn", c.installedVersion);
    // The arguments are the id, the Windows version, whether the install needs administrator
    // rights, and the Android version.
    const auto vpn = product("vpn", c.windows, false, c.android);
    start({vpn});
    const RowState s = programs.stateOf(vpn);
    EXPECT_EQ(s.phase, c.expected);
    // A product without a Windows release carries no installed version even if the installer knows
    // one: the unavailable case has 0.1.0 installed and still expects none here.
    EXPECT_EQ(s.installed.has_value(), c.installed && c.windows.has_value());
    EXPECT_FALSE(s.error);
    EXPECT_FALSE(s.step);
    EXPECT_EQ(s.received, 0);
}

// Versions compare by number, not as text: 1.10.0 is above 1.2.0, although as strings it would
// sort below. An installed "1.4" does not parse, so no update can be claimed and the row counts as
// latest. Off Windows only the Android version matters: 2.0.0 against Android 3.0.0 is an update,
// while a Windows 9.0.0 with no Android release is ignored.
INSTANTIATE_TEST_SUITE_P(
    Programs, PhaseTable,
    ::testing::Values(
        PhaseCase{"OlderMinorIsAnUpdate", true, "1.10.0", {}, true, "1.2.0", RowPhase::update},
        PhaseCase{"NewerThanCatalogIsLatest", true, "1.9.0", {}, true, "2.0.0", RowPhase::latest},
        PhaseCase{"SameIsLatest", true, "1.9.0", {}, true, "1.9.0", RowPhase::latest},
        PhaseCase{"UnparsableInstalledIsLatest", true, "1.9.0", {}, true, "1.4", RowPhase::latest},
        PhaseCase{"NotInstalled", true, "1.9.0", {}, false, {}, RowPhase::notInstalled},
        PhaseCase{"NoWindowsBuildIsUnavailable", true, {}, "1.0.0", true, "0.1.0", RowPhase::unavailable},
        // Off Windows the Android release gives the latest version.
        PhaseCase{"AndroidVersionOffWindows", false, "1.0.0", "3.0.0", true, "2.0.0", RowPhase::update},
        PhaseCase{"NoAndroidVersionOffWindows", false, "9.0.0", {}, true, "2.0.0", RowPhase::latest}),
    [](const auto& info) { return std::string(info.param.name); });

// Of the four listed products three have a Windows release (id has only Android), and two count as
// installed, because the scan of mail throws. The hub is kept out of the list and these counts,
// and comes back only in updateCount.
TEST_F(ProgramsTest, ProductsCountsAndUpdatesLeaveTheHubOut) {
    installer->setInstalled("vpn", "1.0.0");
    installer->setInstalled("notes", "3.0.0");
    installer->installedThrows << "mail"; // a failed scan of one product: not installed
    installer->setInstalled("mail", "1.0.0");
    start({product("hub", "9.0.0"), product("vpn", "2.0.0"), product("mail", "1.0.0"),
           product("id", std::nullopt, false, "1.0.0"), product("notes", "3.0.0")});

    QStringList ids;
    for (const auto& p : programs.products())
        ids << p.id;
    EXPECT_EQ(ids, QStringList({"vpn", "mail", "id", "notes"}));
    EXPECT_EQ(programs.supportedCount(), 3);
    EXPECT_EQ(programs.installedCount(), 2);
    EXPECT_EQ(programs.stateOf(product("mail", "1.0.0")).phase, RowPhase::notInstalled);
    // An assertion rather than an expectation, because the next line indexes the first element.
    ASSERT_EQ(programs.updates().size(), 1u);
    EXPECT_EQ(programs.updates()[0].id, "vpn");
    EXPECT_EQ(programs.updateCount(), 2); // vpn and the hub itself
    // The hub's installed version comes from versionService, so the installer has no reason to be
    // asked for it.
    EXPECT_FALSE(installer->calls.contains("installed:hub"));
    EXPECT_FALSE(installer->calls.contains("installed:id")); // not supported: not asked
}

// Both init and an explicit scan must finish normally with no catalog, and scanned stays false
// because no product was looked at.
TEST_F(ProgramsTest, WithoutACatalogNothingIsListedOrScanned) {
    test::await(programs.init());
    test::await(programs.scan());
    EXPECT_TRUE(programs.products().empty());
    EXPECT_FALSE(programs.scanned());
    EXPECT_FALSE(programs.selfUpdate());
    EXPECT_EQ(programs.updateCount(), 0);
}

// Scans are counted through the fake's log, where each scan of vpn leaves one "installed:vpn"
// entry.
TEST_F(ProgramsTest, EveryNewCatalogObjectStartsOneScan) {
    start({product("vpn", "2.0.0")});
    auto scans = [this] { return installer->calls.count("installed:vpn"); };
    EXPECT_EQ(scans(), 1);

    // The signal alone is not enough to scan: the controller has to see a different catalog
    // object, otherwise every loading notification would query the installer again.
    emit feed.changed(); // same object again (e.g. the refresh's loading notification)
    EXPECT_EQ(scans(), 1);

    installer->setInstalled("vpn", "1.0.0");
    int notifications = 0;
    QObject::connect(&programs, &Programs::changed, [&] { ++notifications; });
    // No await is needed, since the fake answers at once and the scan is over when publish
    // returns. It also picks up the 1.0.0 set just above, which turns vpn from not installed into
    // an update.
    feed.publish(catalogOf({product("vpn", "2.0.0"), product("mail", "1.0.0")})); // a new object
    EXPECT_EQ(scans(), 2);
    EXPECT_EQ(notifications, 1); // once, after the last product
    EXPECT_EQ(programs.stateOf(product("vpn", "2.0.0")).phase, RowPhase::update);

    test::await(programs.init()); // only once
    EXPECT_EQ(scans(), 2);
}

// The text and the parsed version are separate results. "1.0.1+2" keeps its suffix as text but
// equals 1.0.1 as a version, "one" stays readable with no version, and a service that throws
// leaves both empty without failing init.
TEST_F(ProgramsTest, HubVersionFromTheVersionService) {
    struct Case {
        std::function<QString()> service;
        QString text;
        std::optional<SemVer> version;
    };
    const Case cases[] = {
        {[] { return QStringLiteral("1.0.1+2"); }, "1.0.1+2", SemVer{1, 0, 1}},
        {[] { return QStringLiteral("one"); }, "one", std::nullopt},
        {[]() -> QString { throw std::runtime_error("no version resource"); }, "", std::nullopt},
    };
    for (const Case& c : cases) {
        test::FakeFeed f;
        Programs p(f.feed());
        p.versionService = c.service;
        test::await(p.init());
        EXPECT_EQ(p.versionText(), c.text);
        EXPECT_EQ(p.hubVersion(), c.version) << c.text.toStdString();
    }
}

// Watching starts after the first scan, so the list holds just what the install itself causes.
TEST_F(ProgramsTest, InstallNotifiesEachStepAndEndsAtTheNewVersion) {
    installer->setInstalled("vpn", "1.0.0");
    const auto vpn = product("vpn", "2.0.0");
    start({vpn});
    auto& states = watch(vpn);

    EXPECT_TRUE(test::await(programs.install(vpn)));

    // The total is left out of the tuples and checked on its own below, at index 2, the first
    // state that carries progress.
    std::vector<std::tuple<RowPhase, std::optional<InstallStep>, qint64>> got;
    for (const auto& s : states)
        got.emplace_back(s.phase, s.step, s.received);
    // The first notification comes before the installer reports any step, so the row turns busy at
    // once. The 10 received bytes stay through verify and install, and drop to 0 only when the job
    // is gone and the row shows scanned data again.
    const std::vector<std::tuple<RowPhase, std::optional<InstallStep>, qint64>> expected = {
        {RowPhase::downloading, std::nullopt, 0},
        {RowPhase::downloading, InstallStep::download, 0},
        {RowPhase::downloading, InstallStep::download, 10},
        {RowPhase::installing, InstallStep::verify, 10},
        {RowPhase::installing, InstallStep::install, 10},
        {RowPhase::installing, InstallStep::done, 10},
        {RowPhase::latest, std::nullopt, 0}, // after the rescan
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(states.back().installed->version, (SemVer{2, 0, 0}));
    EXPECT_EQ(states[2].total, 10);
    EXPECT_FALSE(programs.anyBusy());
    EXPECT_EQ(programs.updateCount(), 0);
}

// An id in held makes that product's job wait until release is called, which gives the test time
// to try other jobs meanwhile.
TEST_F(ProgramsTest, OneJobPerProduct) {
    installer->setInstalled("vpn", "1.0.0");
    installer->held << "vpn";
    const auto vpn = product("vpn", "2.0.0");
    const auto mail = product("mail", "1.0.0");
    start({vpn, mail});

    // A QCoro task runs as soon as it is created, up to its first real wait, so the controller is
    // busy before anything awaits this one.
    auto first = programs.install(vpn);
    EXPECT_TRUE(programs.anyBusy());
    EXPECT_FALSE(test::await(programs.install(vpn)));  // refused at once
    test::await(programs.uninstall(vpn));              // does nothing
    EXPECT_TRUE(test::await(programs.install(mail)));  // another product may run meanwhile
    // The colon after the group keeps the scan entries, "installed:vpn", out of the match.
    EXPECT_EQ(installer->calls.filter(QRegularExpression("^(install|uninstall):vpn$")), QStringList{"install:vpn"});
    EXPECT_TRUE(programs.anyBusy());

    installer->release("vpn");
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_FALSE(programs.anyBusy());
}

// A cancelled download is not a failure: install returns false, but no error is stored and the row
// falls back to what the scan found, 1.0.0 against 2.0.0, an update.
TEST_F(ProgramsTest, CancelDuringDownloadReturnsToTheScannedPhaseWithoutError) {
    installer->setInstalled("vpn", "1.0.0");
    installer->held << "vpn";
    const auto vpn = product("vpn", "2.0.0");
    start({vpn});

    auto task = programs.install(vpn);
    // Calls the progress callback the controller handed to the waiting install, as a real download
    // would: 4 of 10 bytes.
    installer->progressOf["vpn"](4, 10);
    EXPECT_EQ(programs.stateOf(vpn).phase, RowPhase::downloading);
    EXPECT_EQ(programs.stateOf(vpn).received, 4);

    int notifications = 0;
    QObject::connect(&programs, &Programs::changed, [&] { ++notifications; });
    // Cancelling does not notify by itself. The row changes when the job ends, which here happens
    // after release.
    programs.cancel(vpn);
    programs.cancel(vpn); // a second cancel is ignored
    EXPECT_EQ(notifications, 0);

    installer->release("vpn");
    EXPECT_FALSE(test::await(std::move(task)));
    const RowState s = programs.stateOf(vpn);
    EXPECT_EQ(s.phase, RowPhase::update);
    EXPECT_FALSE(s.error);
    EXPECT_TRUE(programs.errors().isEmpty());
    EXPECT_FALSE(programs.anyBusy());
}

TEST_F(ProgramsTest, CancelOutsideTheDownloadDoesNothing) {
    installer->held << "vpn";
    const auto vpn = product("vpn", "2.0.0");
    start({vpn});
    programs.cancel(vpn); // no job

    auto task = programs.install(vpn);
    // Moves the job past its download by reporting a later step. Had the cancel still taken
    // effect, the install would return false as in the test above.
    installer->stepOf["vpn"](InstallStep::install); // the installer runs: too late to cancel
    programs.cancel(vpn);
    installer->release("vpn");
    EXPECT_TRUE(test::await(std::move(task)));
}

// The error belongs to the row and outlives the job: the controller is no longer busy while the
// text still shows.
TEST_F(ProgramsTest, AFailedInstallShowsItsTextUntilTheNextInstallStarts) {
    const auto vpn = product("vpn", "2.0.0");
    installer->failures["vpn"] = std::make_exception_ptr(InstallFailed(5));
    start({vpn});

    EXPECT_FALSE(test::await(programs.install(vpn)));
    RowState s = programs.stateOf(vpn);
    EXPECT_EQ(s.phase, RowPhase::error);
    EXPECT_EQ(s.error, QStringLiteral("Установка не удалась (код 5)"));
    EXPECT_FALSE(programs.anyBusy());
    EXPECT_TRUE(programs.failedAuto().isEmpty()); // a manual install leaves it alone

    installer->failures.remove("vpn");
    // Watching begins after the failure, so front() is the first notification of the second
    // install. The old error must already be gone there, or the row would show it during the new
    // download.
    auto& states = watch(vpn);
    EXPECT_TRUE(test::await(programs.install(vpn)));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front().phase, RowPhase::downloading);
    EXPECT_FALSE(states.front().error);
    EXPECT_TRUE(programs.errors().isEmpty());
}

TEST_F(ProgramsTest, DismissErrorNotifiesOnlyWhenThereWasOne) {
    const auto vpn = product("vpn", "2.0.0");
    // An exception of no known install type gives the general text without a code, unlike
    // InstallFailed(5), whose code is part of the message.
    installer->failures["vpn"] = std::make_exception_ptr(std::runtime_error("x"));
    start({vpn});
    EXPECT_FALSE(test::await(programs.install(vpn)));
    EXPECT_EQ(programs.stateOf(vpn).error, QStringLiteral("Установка не удалась"));

    int notifications = 0;
    QObject::connect(&programs, &Programs::changed, [&] { ++notifications; });
    programs.dismissError(vpn);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(programs.stateOf(vpn).phase, RowPhase::notInstalled);
    programs.dismissError(vpn);
    EXPECT_EQ(notifications, 1);
}

// A failed scan counts as not installed only when nothing was known before. Here the first scan
// found 1.0.0, and the failing one after the install must not erase it.
TEST_F(ProgramsTest, AFailedRescanKeepsWhatWasKnown) {
    installer->setInstalled("vpn", "1.0.0");
    const auto vpn = product("vpn", "2.0.0");
    installer->failures["vpn"] = std::make_exception_ptr(InstallFailed(2));
    start({vpn});
    // Set after start, so the first scan succeeds and the rescan that follows the failed install
    // throws.
    installer->installedThrows << "vpn";

    EXPECT_FALSE(test::await(programs.install(vpn)));
    programs.dismissError(vpn);
    const RowState s = programs.stateOf(vpn);
    ASSERT_TRUE(s.installed);
    EXPECT_EQ(s.installed->version, (SemVer{1, 0, 0}));
    EXPECT_EQ(s.phase, RowPhase::update);
}

// A removal shares the installing phase with an install, and the removing flag tells them apart.
TEST_F(ProgramsTest, UninstallShowsRemovingAndPassesItsFailureOn) {
    installer->setInstalled("vpn", "2.0.0");
    installer->held << "vpn";
    const auto vpn = product("vpn", "2.0.0");
    start({vpn});

    auto task = programs.uninstall(vpn);
    RowState s = programs.stateOf(vpn);
    EXPECT_EQ(s.phase, RowPhase::installing);
    EXPECT_TRUE(s.removing);
    programs.cancel(vpn); // not a download: nothing to cancel
    installer->release("vpn");
    test::await(std::move(task));
    EXPECT_EQ(programs.stateOf(vpn).phase, RowPhase::notInstalled);
    EXPECT_EQ(programs.installedCount(), 0);

    // Without this the next uninstall would wait for a release that does not come.
    installer->held.clear();
    installer->setInstalled("vpn", "2.0.0");
    installer->failures["vpn"] = std::make_exception_ptr(InstallRefused("Программа не установлена"));
    // Uninstall throws to its caller and stores nothing in the row, whereas a failed install
    // returns false and keeps its text in errors().
    EXPECT_THROW(test::await(programs.uninstall(vpn)), InstallRefused);
    EXPECT_TRUE(programs.errors().isEmpty());
    EXPECT_FALSE(programs.anyBusy());
    // The row was not installed before this attempt, so latest proves that a rescan runs after a
    // failed removal too and finds the 2.0.0 set above.
    EXPECT_EQ(programs.stateOf(vpn).phase, RowPhase::latest); // rescanned
}

// Launching is not a job: it sends no notification, does not count as busy, and leaves its failure
// to the caller.
TEST_F(ProgramsTest, LaunchPassesFailuresOnWithoutChangingState) {
    const auto vpn = product("vpn", "2.0.0");
    start({vpn});
    int notifications = 0;
    QObject::connect(&programs, &Programs::changed, [&] { ++notifications; });
    test::await(programs.launch(vpn));
    installer->failures["vpn"] = std::make_exception_ptr(InstallRefused("Не нашли программу в папке установки"));
    EXPECT_THROW(test::await(programs.launch(vpn)), InstallRefused);
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(programs.anyBusy());
}

// The key joins id and version, taking the Windows version first, then the Android one, and "null"
// if there is neither.
TEST(ProgramsKeys, ProductKeyAndAutoCandidates) {
    EXPECT_EQ(Programs::productKey(product("vpn", "2.3.0")), "vpn@2.3.0");
    EXPECT_EQ(Programs::productKey(product("notes", std::nullopt, false, "1.4.0")), "notes@1.4.0");
    EXPECT_EQ(Programs::productKey(product("id", std::nullopt)), "id@null");

    const std::vector<CatalogProduct> updates = {product("vpn", "2.0.0"), product("mail", "1.1.0", true),
                                                 product("notes", "3.0.0"), product("id", std::nullopt, false, "1.0.0")};
    QStringList ids;
    for (const auto& p : Programs::autoCandidates(updates, {"notes@3.0.0", "vpn@1.9.0"}))
        ids << p.id;
    EXPECT_EQ(ids, QStringList{"vpn"}); // admin, failed at this version and no Windows build are left out
}

TEST_F(ProgramsTest, AFailedAutomaticUpdateIsRetriedOnlyAtANewVersion) {
    installer->setInstalled("vpn", "1.0.0");
    installer->setInstalled("mail", "1.0.0");
    installer->failures["vpn"] = std::make_exception_ptr(InstallFailed(1));
    start({product("vpn", "2.0.0"), product("mail", "1.1.0")});

    // The result counts successful updates, so the failed vpn is not in it and does not stop mail.
    EXPECT_EQ(test::await(programs.autoUpdate(false)), 1); // mail
    EXPECT_EQ(programs.failedAuto(), QSet<QString>{"vpn@2.0.0"});
    EXPECT_EQ(programs.stateOf(product("vpn", "2.0.0")).phase, RowPhase::error);
    // Dismissing the error clears the row but not the record in failedAuto, which is why the next
    // automatic run still skips vpn.
    programs.dismissError(product("vpn", "2.0.0"));

    installer->calls.clear();
    EXPECT_EQ(test::await(programs.autoUpdate(false)), 0); // same catalog: skipped
    EXPECT_FALSE(installer->calls.contains("install:vpn"));

    installer->failures.remove("vpn");
    feed.publish(catalogOf({product("vpn", "2.0.1"), product("mail", "1.1.0")}));
    EXPECT_EQ(test::await(programs.autoUpdate(false)), 1);
    EXPECT_TRUE(installer->calls.contains("install:vpn"));
    EXPECT_EQ(programs.updateCount(), 0);
}

TEST_F(ProgramsTest, UpdateAllInstallsProgramsInOrderThenTheHubAndExits) {
    installer->setInstalled("vpn", "1.0.0");
    installer->setInstalled("mail", "1.0.0");
    installer->setInstalled("notes", "1.0.0");
    installer->failures["vpn"] = std::make_exception_ptr(InstallFailed(5)); // does not stop the rest
    // The hub stands first in the catalog to show that it still goes last. Notes is up to date and
    // is skipped; the others run in catalog order.
    start({product("hub", "1.2.0"), product("vpn", "2.0.0"), product("notes", "1.0.0"), product("mail", "1.1.0")});
    int exits = 0;
    // The exit is written to the installer's own log, so one list shows that it comes after the
    // hub's install.
    programs.onExitForUpdate = [&]() -> QCoro::Task<> {
        installer->calls << "exit";
        ++exits;
        co_return;
    };

    installer->calls.clear();
    test::await(programs.updateAll());
    EXPECT_EQ(installer->calls.filter(QRegularExpression("^((install|installSelf):|exit$)")),
              QStringList({"install:vpn", "install:mail", "installSelf:hub", "exit"}));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(programs.selfProgress().value());
    EXPECT_FALSE(programs.selfError());
}

// Replacing the hub ends the program, which would break off the notes install still waiting here.
// The other updates do not need the hub and go ahead.
TEST_F(ProgramsTest, UpdateAllLeavesTheHubAloneWhileAnotherJobRuns) {
    installer->setInstalled("vpn", "1.0.0");
    installer->held << "notes";
    start({product("hub", "1.2.0"), product("vpn", "2.0.0"), product("notes", "1.0.0")});
    auto notes = programs.install(product("notes", "1.0.0"));

    test::await(programs.updateAll());
    EXPECT_TRUE(installer->calls.contains("install:vpn"));
    EXPECT_FALSE(installer->calls.contains("installSelf:hub"));
    installer->release("notes");
    test::await(std::move(notes));
}

// The exclusion works both ways: a running job refuses the hub's update, and the hub's update
// refuses jobs. A refused call finishes at once instead of queueing, so the awaits on them return
// while the other job is still held.
TEST_F(ProgramsTest, TheHubsOwnUpdateRunsAloneAndLast) {
    installer->setInstalled("vpn", "1.0.0");
    installer->setInstalled("mail", "1.0.0");
    installer->held << "mail";
    start({product("hub", "1.2.0"), product("vpn", "2.0.0"), product("mail", "1.1.0")});
    int exits = 0;
    programs.onExitForUpdate = [&]() -> QCoro::Task<> {
        ++exits;
        co_return;
    };

    // A job that runs refuses the hub's update.
    auto mail = programs.install(product("mail", "1.1.0"));
    test::await(programs.runSelfUpdate());
    EXPECT_FALSE(installer->calls.contains("installSelf:hub"));
    installer->release("mail");
    test::await(std::move(mail));
    installer->held.remove("mail");
    ASSERT_FALSE(programs.anyBusy());

    // While the hub's update downloads, it counts as busy and no other job starts.
    installer->held << "hub";
    auto hub = programs.runSelfUpdate();
    EXPECT_TRUE(programs.anyBusy());
    installer->calls.clear();
    EXPECT_FALSE(test::await(programs.install(product("vpn", "2.0.0"))));
    test::await(programs.uninstall(product("mail", "1.1.0")));
    EXPECT_EQ(test::await(programs.autoUpdate(false)), 0);
    EXPECT_EQ(installer->calls.filter(QRegularExpression("^(install|uninstall):")), QStringList());
    // A refusal is not a failure: the row keeps its update phase and gets no error.
    EXPECT_EQ(programs.stateOf(product("vpn", "2.0.0")).phase, RowPhase::update);
    installer->release("hub");
    test::await(std::move(hub));
    EXPECT_EQ(exits, 1);
}

// The hub has to be asked for and must not need administrator rights; either condition alone keeps
// it out.
TEST_F(ProgramsTest, AutoUpdateIncludesTheHubOnlyWhenAskedAndNeverWhenItNeedsAdmin) {
    struct Case {
        bool includeSelf;
        bool hubAdmin;
        bool hubRuns;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        // Each case has its own feed, controller and installer, because installed versions and the
        // call log would otherwise carry over.
        test::FakeFeed f;
        Programs p(f.feed());
        auto fake = std::make_shared<test::FakeInstaller>();
        p.installerSource = [fake] { return fake; };
        p.canUpdateSelf = [](const PlatformInstaller&) { return true; };
        p.versionService = [] { return QStringLiteral("1.0.1+2"); };
        fake->setInstalled("vpn", "1.0.0");
        f.catalog = catalogOf({product("vpn", "2.0.0"), product("hub", "1.1.0", c.hubAdmin)});
        test::await(p.init());

        // The result is 1 in all three cases, also when the hub's update runs, so it counts
        // programs only.
        EXPECT_EQ(test::await(p.autoUpdate(c.includeSelf)), 1);
        EXPECT_TRUE(fake->calls.contains("install:vpn"));
        EXPECT_EQ(fake->calls.contains("installSelf:hub"), c.hubRuns) << c.includeSelf << c.hubAdmin;
    }
}

TEST_F(ProgramsTest, SelfUpdateNeedsAKnownHubVersionAWindowsInstallerAndANewerRelease) {
    installer->setInstalled("vpn", "1.0.0");
    // Two hub entries show that the search passes over a release that is not newer: 1.0.0 is below
    // the running 1.0.1, and 1.0.2 is taken.
    start({product("vpn", "2.0.0"), product("hub", "1.0.0"), product("hub", "1.0.2")});
    ASSERT_TRUE(programs.selfUpdate());
    EXPECT_EQ(programs.selfUpdate()->windows->version, (SemVer{1, 0, 2})); // the first newer one
    EXPECT_EQ(programs.updateCount(), 2);

    programs.canUpdateSelf = [](const PlatformInstaller&) { return false; };
    EXPECT_FALSE(programs.selfUpdate());
    programs.canUpdateSelf = [](const PlatformInstaller&) { return true; };
    installer->windowsReleases = false; // an installer for another platform
    EXPECT_FALSE(programs.selfUpdate());
    installer->windowsReleases = true;

    // The fixture's controller has already run init, which works once, so a failing version
    // service needs a new controller. With no known hub version nothing can be called newer, even
    // though the catalog is the same.
    test::FakeFeed f;
    f.catalog = feed.catalog;
    Programs failed(f.feed());
    failed.installerSource = programs.installerSource;
    failed.canUpdateSelf = programs.canUpdateSelf;
    failed.versionService = []() -> QString { throw std::runtime_error("no version"); };
    test::await(failed.init());
    EXPECT_FALSE(failed.selfUpdate());
    EXPECT_EQ(failed.updateCount(), 1); // programs only
    test::await(failed.runSelfUpdate());
    EXPECT_FALSE(installer->calls.contains("installSelf:hub"));
}

// The installer is read at each use, so an installer set after the controller was made
// (start-up, or the Wine-backed one) decides the platform texts and the latest versions.
TEST(ProgramsInstaller, WindowsFollowsTheInstallerInForceAndTheUnsupportedOneOffersNothing) {
    // The current installer is global to the process. Being the first local, this is destroyed
    // last and puts the old one back after the controller is gone, also when the test leaves
    // early.
    struct Restore {
        std::shared_ptr<PlatformInstaller> saved = PlatformInstaller::currentShared();
        ~Restore() { PlatformInstaller::setCurrent(saved); }
    } restore;
    test::TempDataDir dir;
    test::FakeFeed feed;
    const auto vpn = product("vpn", "2.0.0", false, "3.0.0");
    feed.catalog = catalogOf({vpn, product("hub", "9.0.0")});
    PlatformInstaller::setCurrent(std::make_shared<UnsupportedInstaller>());
    Programs programs(feed.feed()); // the default source: the installer in force
    programs.versionService = [] { return QStringLiteral("1.0.1+2"); };
    programs.canUpdateSelf = [](const PlatformInstaller&) { return true; };
    test::await(programs.init());

    EXPECT_FALSE(programs.isWindows());
    EXPECT_FALSE(programs.supports(vpn));
    EXPECT_EQ(programs.stateOf(vpn).phase, RowPhase::unavailable);
    EXPECT_EQ(programs.supportedCount(), 0);
    EXPECT_FALSE(programs.selfUpdate());

    auto fake = std::make_shared<test::FakeInstaller>();
    fake->setInstalled("vpn", "2.0.0");
    PlatformInstaller::setCurrent(fake);
    // Installed versions come from the last scan, so the new installer needs one before the row
    // can show 2.0.0.
    test::await(programs.scan());
    EXPECT_TRUE(programs.isWindows());
    EXPECT_TRUE(programs.supports(vpn));
    EXPECT_EQ(programs.stateOf(vpn).phase, RowPhase::latest); // the Windows 2.0.0, not Android 3.0.0
    EXPECT_EQ(programs.supportedCount(), 1);
    EXPECT_TRUE(programs.selfUpdate());

    // No scan follows this time. The phase is worked out when it is read, so the stored 2.0.0 is
    // now compared with Android 3.0.0 and becomes an update.
    fake->windowsReleases = false; // the same program seen by an installer of another platform
    EXPECT_FALSE(programs.isWindows());
    EXPECT_EQ(programs.stateOf(vpn).phase, RowPhase::update);
    EXPECT_FALSE(programs.selfUpdate());
}

TEST(ProgramsSelfUpdate, OnlyTheWindowsInstallerUpdatesTheHubByDefault) {
    const WindowsInstaller windows(Win32Registry::system(), std::make_shared<SystemProcessLauncher>(),
                                   [](ReleaseFile, InstallProgress, InstallCancel) -> QCoro::Task<QString> {
                                       co_return QString();
                                   });
    // Never on Linux, where the Windows installer runs the vendor's programs through Wine
    // but the hub itself is not the Windows hub.
    EXPECT_EQ(updatesHubItself(windows), QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows);
    EXPECT_FALSE(updatesHubItself(UnsupportedInstaller()));
    EXPECT_FALSE(updatesHubItself(test::FakeInstaller()));
}

// The hub's progress has its own object and signal, and its value is empty when no update runs.
TEST_F(ProgramsTest, SelfProgressFollowsTheHubsOwnUpdate) {
    installer->held << "hub";
    start({product("hub", "1.1.0")});
    std::vector<std::optional<RowState>> values;
    // Values are copied at each signal, so an extra one from the refused second call would show up
    // in the list.
    QObject::connect(&programs.selfProgress(), &SelfProgress::changed, [&] { values.push_back(programs.selfProgress().value()); });
    int exits = 0;
    programs.onExitForUpdate = [&]() -> QCoro::Task<> {
        ++exits;
        co_return;
    };

    auto task = programs.runSelfUpdate();
    test::await(programs.runSelfUpdate()); // refused while one runs
    installer->progressOf["hub"](3, 10);
    installer->release("hub");
    test::await(std::move(task));

    using Row = std::tuple<RowPhase, qint64, qint64, std::optional<InstallStep>>;
    std::vector<std::optional<Row>> got;
    for (const auto& v : values)
        got.push_back(v ? std::optional(Row{v->phase, v->received, v->total, v->step}) : std::nullopt);
    // The first value has no step yet, as with an ordinary install. 3 of 10 is sent by hand and 10
    // of 10 follows once the job is released; the closing empty value is what removes the progress
    // display.
    const std::vector<std::optional<Row>> expected = {
        Row{RowPhase::downloading, 0, 0, std::nullopt},
        Row{RowPhase::downloading, 0, 0, InstallStep::download},
        Row{RowPhase::downloading, 3, 10, InstallStep::download},
        Row{RowPhase::downloading, 10, 10, InstallStep::download},
        Row{RowPhase::installing, 10, 10, InstallStep::verify},
        Row{RowPhase::installing, 10, 10, InstallStep::install},
        std::nullopt,
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(installer->calls.count("installSelf:hub"), 1);
    EXPECT_TRUE(programs.products().empty()); // the hub is never a row
    EXPECT_FALSE(programs.anyBusy());
}

TEST_F(ProgramsTest, AFailedSelfUpdateKeepsItsTextAndAnAutomaticOneIsNotRetried) {
    // InstallCancelled thrown by the installer, with no cancel call made, counts as a failure and
    // gets the text about the refused administrator request.
    installer->failures["hub"] = std::make_exception_ptr(InstallCancelled());
    start({product("hub", "1.1.0")});
    int exits = 0;
    programs.onExitForUpdate = [&]() -> QCoro::Task<> {
        ++exits;
        co_return;
    };

    test::await(programs.runSelfUpdate());
    EXPECT_EQ(programs.selfError(), QStringLiteral("Вы отменили запрос прав администратора"));
    EXPECT_FALSE(programs.selfProgress().value());
    EXPECT_TRUE(programs.failedAuto().isEmpty());

    EXPECT_EQ(test::await(programs.autoUpdate(true)), 0);
    // The automatic run records the hub under the same kind of key as a program, while the manual
    // run above left the set empty.
    EXPECT_EQ(programs.failedAuto(), QSet<QString>{"hub@1.1.0"});
    // Cleared so that the check below sees only the second automatic run, the one that has to skip
    // the hub.
    installer->calls.clear();
    test::await(programs.autoUpdate(true));
    EXPECT_FALSE(installer->calls.contains("installSelf:hub"));
    EXPECT_EQ(exits, 0);

    installer->failures.remove("hub");
    test::await(programs.runSelfUpdate()); // by hand it runs again, and clears the old text
    EXPECT_FALSE(programs.selfError());
    EXPECT_EQ(exits, 1);
}

} // namespace
