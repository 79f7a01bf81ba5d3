// The real OrvikHub process and its catalog cache, served by the vendor simulator: only a
// verified pair is ever written; anything else leaves the old pair as it was.

#include "core/system/files.h"
#include "core/system/json.h"
#include "tests/support/vendor_sim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

const QString kHost = QStringLiteral(ORVIK_HOST_PATH);

class HubCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sim.ready())
            GTEST_SKIP() << sim.failure().toStdString();
    }

    QString dataFile(const QString& name) const { return home.path() + "/OrvikHub/" + name; }
    QByteArray pair() const {
        return readWholeFile(dataFile("catalog.json")).value_or("-") + '|' +
               readWholeFile(dataFile("catalog.json.sig")).value_or("-");
    }
    int signatureRequests() { return int(sim.requests("signature").size()); }

    // Starts the hub minimized, waits until it has fetched the signature once more than
    // before (and a moment for the cache write), then ends it with SIGTERM.
    QByteArray runHubOnce(const QString& vendorFile) {
        const int before = signatureRequests();
        QProcess hub;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LOCALAPPDATA", home.path());
        env.insert("ORVIK_HUB_VENDOR", vendorFile);
        hub.setProcessEnvironment(env);
        hub.start(kHost, {"--minimized"});
        EXPECT_TRUE(hub.waitForStarted(5000));
        const QDeadlineTimer deadline(15s);
        while (signatureRequests() == before && !deadline.hasExpired() && hub.state() == QProcess::Running)
            QThread::msleep(50);
        QThread::msleep(500);
        EXPECT_EQ(hub.state(), QProcess::Running) << hub.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(hub.processId()), SIGTERM);
        EXPECT_TRUE(hub.waitForFinished(10000));
        return hub.readAllStandardError();
    }

    test::VendorSimProcess sim;
    QTemporaryDir home;
};

TEST_F(HubCatalog, OnlyAVerifiedPairIsWrittenAndABadOneKeepsTheOld) {
    runHubOnce(sim.vendorFile());
    ASSERT_TRUE(QFileInfo::exists(dataFile("catalog.json")));
    ASSERT_TRUE(QFileInfo::exists(dataFile("catalog.json.sig")));
    const QByteArray good = pair();

    struct Case {
        const char* name;
        const char* endpoint;
        Json fault;
    };
    const Case faults[] = {
        {"tampered byte", "catalog", {{"kind", "tamper"}}},
        {"older catalog", "catalog", {{"kind", "older"}}},
        {"unsigned (no signature file)", "signature", {{"kind", "status"}, {"status", 404}}},
    };
    for (const auto& c : faults) {
        sim.clearFaults();
        sim.setFault(c.endpoint, c.fault);
        runHubOnce(sim.vendorFile());
        EXPECT_EQ(pair(), good) << c.name;
    }

    // A foreign key: the same pair, but the hub does not know the simulator's key.
    sim.clearFaults();
    Json vendor = parseJson(*readWholeFile(sim.vendorFile()));
    vendor.erase("catalogKeys");
    const QString foreign = home.path() + "/foreign-vendor.json";
    ASSERT_TRUE(writeFileAtomic(foreign, QByteArray::fromStdString(vendor.dump())));
    QFile::remove(dataFile("catalog.json"));
    QFile::remove(dataFile("catalog.json.sig"));
    runHubOnce(foreign);
    EXPECT_FALSE(QFileInfo::exists(dataFile("catalog.json")));
    EXPECT_FALSE(QFileInfo::exists(dataFile("catalog.json.sig")));
}

TEST_F(HubCatalog, ADamagedCacheAtStartIsIgnoredSilently) {
    QDir().mkpath(home.path() + "/OrvikHub");
    ASSERT_TRUE(writeFileAtomic(dataFile("catalog.json"), "{\"products\": [trunc"));
    ASSERT_TRUE(writeFileAtomic(dataFile("catalog.json.sig"), "not a signature"));
    // The refresh then fails too, so what is on disk afterwards is what start-up left.
    sim.setFault("signature", {{"kind", "status"}, {"status", 503}});
    const QByteArray err = runHubOnce(sim.vendorFile());
    EXPECT_FALSE(err.contains("catalog")) << err.toStdString();
    EXPECT_EQ(*readWholeFile(dataFile("catalog.json")), "{\"products\": [trunc");

    // With the fault gone, the next start replaces the damaged pair with a verified one.
    sim.clearFaults();
    runHubOnce(sim.vendorFile());
    EXPECT_NE(*readWholeFile(dataFile("catalog.json")), "{\"products\": [trunc");
    EXPECT_TRUE(parseJson(*readWholeFile(dataFile("catalog.json"))).is_object());
}

} // namespace
