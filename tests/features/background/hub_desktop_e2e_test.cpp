// Runs inside with_desktop.sh: the real hub, as its own processes, against the vendor
// simulator on a private desktop (fake tray host and notification server, Xvfb).

#include "tests/platform/linux/desktop_client.h"
#include "tests/support/vendor_sim_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvik {
namespace {

bool waitFor(const std::function<bool()>& condition, int ms) { return QTest::qWaitFor(condition, ms); }

// One hub process with its data directory under `root`; stopped by its process id when the
// test ends early.
class HubProcess {
public:
    HubProcess(const QString& root, const QString& vendorFile) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LOCALAPPDATA", root);
        // No settings yet: the system language decides, and here it is Russian.
        env.insert("LC_ALL", "ru_RU.UTF-8");
        if (!vendorFile.isEmpty())
            env.insert("ORVIK_HUB_VENDOR", vendorFile);
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~HubProcess() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    void start(const QStringList& args) {
        _process.start(QStringLiteral(ORVIK_HUB_PROGRAM), args);
        _process.waitForStarted(5000);
    }
    bool finished(int ms) {
        if (_process.state() == QProcess::NotRunning)
            return true;
        return waitFor([&] { return _process.state() == QProcess::NotRunning; }, ms);
    }
    int exitCode() const { return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1; }
    qint64 pid() const { return _process.processId(); }
    bool running() const { return _process.state() == QProcess::Running; }
    void crash() {
        _process.kill(); // SIGKILL: no clean-up of its lock or socket
        _process.waitForFinished(5000);
    }

    // A window of this process is mapped on the display.
    bool windowShown() const {
        QProcess x;
        x.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid())});
        x.waitForFinished(5000);
        return x.exitCode() == 0 && !x.readAllStandardOutput().trimmed().isEmpty();
    }

private:
    QProcess _process;
};

class HubOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.connected());
        desktop.clearNotifications();
        ASSERT_TRUE(desktop.items().isEmpty());
    }
    // The one tray item, once it registered.
    QString waitForItem(int ms = 20000) {
        if (!waitFor([&] { return desktop.items().size() == 1; }, ms))
            return {};
        return desktop.items().front();
    }

    test::DesktopClient desktop;
    QTemporaryDir root;
};

TEST_F(HubOnTheDesktop, StartedMinimizedDuringAnOutageItRegistersItsItemAndAnnouncesTheOutages) {
    test::VendorSimProcess sim("outage");
    ASSERT_TRUE(sim.ready()) << sim.failure().toStdString();
    // The outage scenario's open incidents, begun just now: news to a hub that starts.
    sim.loadScenario(Json::parse(R"({"extends": "outage", "incidents": [
        {"id": "inc-open-vpn-rkn", "serviceId": "vpn-connect", "kind": "blocked", "startedMinutesAgo": 2},
        {"id": "inc-open-tg-down", "serviceId": "tg-proxy", "kind": "down", "startedMinutesAgo": 1}]})"));

    HubProcess hub(root.path(), sim.vendorFile());
    hub.start({"--minimized"});
    const QString item = waitForItem();
    ASSERT_FALSE(item.isEmpty()) << "no tray item";
    EXPECT_FALSE(hub.windowShown());

    // The status watch's notifications carry the hub's name as their title.
    const auto outages = [&] {
        QJsonArray out;
        for (const auto& value : desktop.notifications())
            if (value.toObject()["summary"].toString() == QLatin1String("Orvik Hub"))
                out.append(value);
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return outages().size() >= 2; }, 20000))
        << QJsonDocument(desktop.notifications()).toJson().toStdString();
    const QJsonArray all = desktop.notifications();
    QStringList bodies;
    for (const auto& value : all) {
        EXPECT_EQ(value.toObject()["appName"].toString(), "Orvik Hub");
        EXPECT_EQ(value.toObject()["actions"].toArray().at(0).toString(), "default");
    }
    for (const auto& value : outages())
        bodies << value.toObject()["body"].toString();
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{"Подключение к OrvikVPN недоступен из России. Мы уже знаем о сбое.",
                                   "Прокси Telegram не работает. Мы уже знаем о сбое."}));
    // Each later notification replaces the hub's previous one.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_EQ(all[i].toObject()["replacesId"].toInt(), all[i - 1].toObject()["id"].toInt());

    // The status line leads the menu once the watch has polled.
    ASSERT_TRUE(waitFor([&] { return desktop.menuLabels(item).value(0).startsWith("Сбой: "); }, 10000))
        << desktop.menuLabels(item).join(" | ").toStdString();
    const QStringList labels = desktop.menuLabels(item);
    EXPECT_EQ(labels.mid(1), (QStringList{"---", "Открыть Orvik Hub", labels.value(3), "Настройки", "---", "Выход"}));
    EXPECT_TRUE(labels.value(3).startsWith("Проверить обновления"));

    ASSERT_TRUE(desktop.clickMenu(item, "Выход"));
    ASSERT_TRUE(hub.finished(10000));
    EXPECT_EQ(hub.exitCode(), 0);
    EXPECT_TRUE(desktop.items().isEmpty());
}

TEST_F(HubOnTheDesktop, ASecondStartHandsOverAndEndsWithZeroAndACrashedHubIsReplaced) {
    test::VendorSimProcess sim("default");
    ASSERT_TRUE(sim.ready()) << sim.failure().toStdString();

    HubProcess first(root.path(), sim.vendorFile());
    first.start({"--minimized"});
    const QString item = waitForItem();
    ASSERT_FALSE(item.isEmpty()) << "no tray item";
    EXPECT_FALSE(first.windowShown());

    // Minimized second start: handed over, nothing shown.
    HubProcess quiet(root.path(), sim.vendorFile());
    quiet.start({"--minimized"});
    ASSERT_TRUE(quiet.finished(15000));
    EXPECT_EQ(quiet.exitCode(), 0);
    QTest::qWait(300);
    EXPECT_FALSE(first.windowShown());

    HubProcess second(root.path(), sim.vendorFile());
    second.start({});
    ASSERT_TRUE(second.finished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return first.windowShown(); }, 5000)) << "the running hub did not show its window";
    EXPECT_EQ(desktop.items(), QStringList{item});
    EXPECT_TRUE(first.running());

    // A hub that died leaves its lock and socket behind; the next start takes them over.
    first.crash();
    ASSERT_TRUE(waitFor([&] { return desktop.items().isEmpty(); }, 5000));
    HubProcess next(root.path(), sim.vendorFile());
    next.start({"--minimized"});
    const QString nextItem = waitForItem();
    ASSERT_FALSE(nextItem.isEmpty()) << "the start after a crash did not become the hub";
    EXPECT_TRUE(next.running());
    ASSERT_TRUE(desktop.clickMenu(nextItem, "Выход"));
    ASSERT_TRUE(next.finished(10000));
    EXPECT_EQ(next.exitCode(), 0);
}

} // namespace
} // namespace orvik
