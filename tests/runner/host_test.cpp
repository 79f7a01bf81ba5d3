// The real host program and module, started as processes.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

namespace {

const QString kHost = QStringLiteral(ORVIK_HOST_PATH);

QProcessEnvironment envWith(const QString& localAppData) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LOCALAPPDATA", localAppData);
    env.remove("ORVIK_HUB_VENDOR");
    return env;
}

TEST(Host, WithoutTheModuleItFailsWithOneLineAndCodeOne) {
    QTemporaryDir tmp;
    const QString copy = tmp.path() + "/OrvikHub";
    ASSERT_TRUE(QFile::copy(kHost, copy));
    QProcess p;
    p.setProcessEnvironment(envWith(tmp.path()));
    p.start(copy, {});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError(), "Failed to create view controller.\n");
}

TEST(Host, StartsFromAnyDirectoryCreatesTheDataDirAndEndsOnSigterm) {
    QTemporaryDir tmp;
    QProcess p;
    p.setProcessEnvironment(envWith(tmp.path()));
    p.setWorkingDirectory(QDir::rootPath());
    p.start(kHost, {"--minimized"});
    ASSERT_TRUE(p.waitForStarted(5000));
    const QString dataDir = tmp.path() + "/OrvikHub";
    for (int i = 0; i < 100 && !QFileInfo(dataDir).isDir(); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFileInfo(dataDir).isDir());
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(dataDir + "/settings.json"));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
}

#ifdef ORVIK_DEV
TEST(Host, DevBuildRefusesAVendorFileWithAnUnknownKey) {
    QTemporaryDir tmp;
    QFile f(tmp.path() + "/vendor.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"vendorDomain":"localhost","colour":"red"})");
    f.close();
    auto env = envWith(tmp.path());
    env.insert("ORVIK_HUB_VENDOR", f.fileName());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kHost, {});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("colour")) << err.toStdString();
}
#else
TEST(Host, ReleaseBuildIgnoresTheVendorFile) {
    QTemporaryDir tmp;
    auto env = envWith(tmp.path());
    env.insert("ORVIK_HUB_VENDOR", tmp.path() + "/no-such-file.json");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kHost, {"--minimized"});
    ASSERT_TRUE(p.waitForStarted(5000));
    EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
}
#endif

} // namespace
