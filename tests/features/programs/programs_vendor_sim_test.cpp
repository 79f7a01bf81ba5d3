// The real catalog service and the programs controller against the vendor simulator's
// "updates" scenario, with a fake installer reporting the installed versions.
#include "core/catalog/catalog_service.h"
#include "core/system/endpoints.h"
#include "features/programs/programs.h"
#include "tests/features/programs/fakes.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// One simulator process for the test; the hub's endpoints point at it meanwhile.
class VendorSim {
public:
    explicit VendorSim(const QString& scenario) {
        _process.setProgram(QStringLiteral(VENDOR_SIM_PATH));
        _process.setArguments({"--scenario", scenario, "--vendor-file", _dir.filePath("vendor.json")});
        _process.start();
        while (!_ready && _process.waitForReadyRead(10000))
            _ready = _process.readAllStandardOutput().startsWith("ready ");
        if (!_ready)
            return;
        QFile file(_dir.filePath("vendor.json"));
        file.open(QIODevice::ReadOnly);
        Endpoints e = _saved;
        _error = Endpoints::mergeVendorFile(e, file.readAll());
        Endpoints::setCurrent(e);
    }
    ~VendorSim() {
        Endpoints::setCurrent(_saved);
        _process.terminate(); // SIGTERM to the simulator we started
        if (!_process.waitForFinished(5000))
            _process.kill();
    }
    bool ready() const { return _ready && !_error; }

private:
    Endpoints _saved = Endpoints::current();
    QTemporaryDir _dir;
    QProcess _process;
    bool _ready = false;
    std::optional<QString> _error;
};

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
    VendorSim sim("updates");
    ASSERT_TRUE(sim.ready());

    CatalogService service;
    auto installer = std::make_shared<test::FakeInstaller>();
    installer->setInstalled("vpn", "3.8.2");    // catalog 3.9.0, needs admin rights
    installer->setInstalled("mail", "1.12.0");  // as in the catalog
    installer->setInstalled("id", "1.4.3");
    installer->setInstalled("notes", "2.1.0");  // catalog 2.2.0, per user
    Programs programs{CatalogFeed::of(service)}; // tweak is not installed
    programs.installerSource = [installer] { return installer; };
    programs.isWindows = true;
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
