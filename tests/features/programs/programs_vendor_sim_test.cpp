// The real catalog service and the programs controller against the vendor simulator's
// "updates" scenario, with a fake installer reporting the installed versions.
#include "core/catalog/catalog_service.h"
#include "features/programs/programs.h"
#include "tests/features/programs/fakes.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"
#include "tests/support/vendor_sim_process.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

QString phaseName(RowPhase p) {
    switch (p) {
    case RowPhase::unavailable: return "unavailable";
    case RowPhase::notInstalled: return "notInstalled";
    case RowPhase::latest: return "latest";
    case RowPhase::update: return "update";
    case RowPhase::downloading: return "downloading";
    case RowPhase::installing: return "installing";
    case RowPhase::error: return "error";
    }
    return {};
}

TEST(ProgramsAgainstVendorSim, UpdatesScenarioGivesRowsPhasesCountAndTheHubsOwnUpdate) {
    test::TempDataDir dir;
    test::VendorSimProcess sim("updates");
    ASSERT_TRUE(sim.ready()) << sim.failure().toStdString();

    CatalogService service;
    auto installer = std::make_shared<test::FakeInstaller>();
    installer->setInstalled("vpn", "3.8.2");    // catalog 3.9.0, needs admin rights
    installer->setInstalled("mail", "1.12.0");  // as in the catalog
    installer->setInstalled("id", "1.4.3");
    installer->setInstalled("notes", "2.1.0");  // catalog 2.2.0, per user
    Programs programs{CatalogFeed::of(service)}; // tweak is not installed
    programs.installerSource = [installer] { return installer; };
    programs.canUpdateSelf = [](const PlatformInstaller&) { return true; };
    programs.versionService = [] { return QStringLiteral("1.0.1+2"); };
    test::await(programs.init());

    test::await(service.refresh());
    ASSERT_TRUE(service.catalog()) << service.error().value_or("").toStdString();
    ASSERT_TRUE(programs.scanned());

    QStringList rows;
    for (const CatalogProduct& p : programs.products())
        rows << p.id + QLatin1Char(' ') + phaseName(programs.stateOf(p).phase);
    EXPECT_EQ(rows, QStringList({"tweak notInstalled", "vpn update", "mail latest", "id latest", "notes update"}));

    QStringList updates;
    for (const CatalogProduct& p : programs.updates())
        updates << p.id;
    EXPECT_EQ(updates, QStringList({"vpn", "notes"}));
    ASSERT_TRUE(programs.selfUpdate());
    EXPECT_EQ(programs.selfUpdate()->windows->version, (SemVer{1, 1, 0}));
    EXPECT_EQ(programs.updateCount(), 3);
    EXPECT_EQ(programs.supportedCount(), 5);
    EXPECT_EQ(programs.installedCount(), 4);

    // The automatic update takes the per-user program only; the hub follows when asked.
    int exits = 0;
    programs.onExitForUpdate = [&exits]() -> QCoro::Task<> {
        ++exits;
        co_return;
    };
    EXPECT_EQ(test::await(programs.autoUpdate(true)), 1);
    EXPECT_EQ(installer->calls.filter(QRegularExpression("^install(Self)?:")).join(' '),
              "install:notes installSelf:hub");
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(programs.updateCount(), 2); // vpn, and the fake left the hub where it was
}

} // namespace
