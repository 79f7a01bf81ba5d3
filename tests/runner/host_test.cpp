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

// Every vendor endpoint on a closed loopback port: the hub's background requests at
// start-up stay on this machine.
QString loopbackVendorFile(const QString& dir) {
    const QString path = dir + "/loopback-vendor.json";
    // The destructor flushes and closes f on return, so the JSON is complete on disk before a host
    // is started with its path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(R"({"vendorDomain":"localhost","statusApiBase":"https://127.0.0.1:9/api/v1/",
        "catalogBase":"https://127.0.0.1:9/downloads/","oidcIssuer":"https://127.0.0.1:9/oidc",
        "siteUrl":"https://127.0.0.1:9/"})");
    return path;
}

// Keeps the real environment and overrides three variables: offscreen lets Qt run without a
// display, the other two keep data and endpoints inside localAppData. That folder must already
// exist and outlive the process, since the vendor file is written into it.
QProcessEnvironment envWith(const QString& localAppData) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LOCALAPPDATA", localAppData);
    env.insert("ORVIK_HUB_VENDOR", loopbackVendorFile(localAppData));
    return env;
}

// The copy sits alone in a temporary folder while the module stays behind under the folder of
// kHost, so loading must fail. Comparing the whole of stderr also rules out any extra output.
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

#ifdef ORVIK_DEV
TEST(Host, StartsFromAnyDirectoryCreatesTheDataDirAndEndsOnSigterm) {
    QTemporaryDir tmp;
    QProcess p;
    p.setProcessEnvironment(envWith(tmp.path()));
    p.setWorkingDirectory(QDir::rootPath());
    p.start(kHost, {"--minimized"});
    ASSERT_TRUE(p.waitForStarted(5000));
    const QString dataDir = tmp.path() + "/OrvikHub";
    // Looks up to 100 times at 50 ms intervals, about 5 s in all, and goes on as soon as the
    // folder appears.
    for (int i = 0; i < 100 && !QFileInfo(dataDir).isDir(); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFileInfo(dataDir).isDir());
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    // Starting up creates the folder but must not write settings into it.
    EXPECT_FALSE(QFile::exists(dataDir + "/settings.json"));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
}

TEST(Host, DevBuildRefusesAVendorFileWithAnUnknownKey) {
    QTemporaryDir tmp;
    QFile f(tmp.path() + "/vendor.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"vendorDomain":"localhost","colour":"red"})");
    // Closing flushes the JSON before the host reads it.
    f.close();
    auto env = envWith(tmp.path());
    // Replaces the loopback file that envWith has just named.
    env.insert("ORVIK_HUB_VENDOR", f.fileName());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kHost, {});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    const QByteArray err = p.readAllStandardError();
    // One newline means one line of output, and that line must name the rejected key.
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("colour")) << err.toStdString();
}
#else
// A release build would talk to the built-in vendor, so it is not started here; instead the
// module must not contain the override's name at all.
TEST(Host, ReleaseModuleHasNoCodeThatReadsTheVendorFile) {
    QFile module(QFileInfo(kHost).absolutePath() + "/data/app.so");
    ASSERT_TRUE(module.open(QIODevice::ReadOnly));
    EXPECT_FALSE(module.readAll().contains("ORVIK_HUB_VENDOR"));
}
#endif

} // namespace
