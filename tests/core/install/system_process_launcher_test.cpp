/*
 * Runs real /bin/sh scripts through SystemProcessLauncher and checks how each ending reaches the
 * caller. run gives back an exit code, throws InstallFailed when a signal ended the program, and
 * throws ProcessStartError when nothing could be started. start only launches, so its test has to
 * watch the disk for the program's output. The last test feeds raw numbers to checkProcessResult,
 * which passes 0 and turns the other values tried here into exceptions.
 */
#include "core/install/system_process_launcher.h"

#include "core/install/platform_installer.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace orvik {
namespace {

const QString shell = QStringLiteral("/bin/sh");

TEST(SystemProcessLauncher, RunAwaitsTheExitCodeWhileTheEventLoopRuns) {
    SystemProcessLauncher launcher;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    EXPECT_EQ(test::await(launcher.run(shell, {"-c", "sleep 0.3; exit 5"})), 5);
    // In 0.3 s a 10 ms timer can fire about 30 times. Asking for more than 5 tolerates a busy
    // machine, while a blocked loop would leave the count near 0.
    EXPECT_GT(ticks, 5) << "the UI thread was blocked";
    EXPECT_EQ(test::await(launcher.run(shell, {"-c", "exit 0"})), 0);
    EXPECT_THROW(test::await(launcher.run(QStringLiteral("/nonexistent/setup.exe"), {})), ProcessStartError);
}

TEST(SystemProcessLauncher, AProgramEndedByASignalIsACrashNotAFailedStart) {
    SystemProcessLauncher launcher;
    // $$ is the shell's own pid, so the script kills the very process the launcher waits for, not
    // a child of it.
    for (const auto& [script, signal] : {std::pair{"kill -KILL $$", 9}, std::pair{"kill -TERM $$", 15},
                                         std::pair{"kill -ABRT $$", 6}}) {
        SCOPED_TRACE(script);
        try {
            test::await(launcher.run(shell, {"-c", script}));
            ADD_FAILURE() << "a crash is not a success";
        } catch (const InstallFailed& e) {
            EXPECT_EQ(e.signal(), signal);
            EXPECT_EQ(e.message(), QStringLiteral("Установщик завершился аварийно (сигнал %1)").arg(signal));
            EXPECT_GE(e.code(), 0) << "not the could-not-start range";
        }
    }
}

TEST(SystemProcessLauncher, StartsDetachedInTheWorkingDirectory) {
    QTemporaryDir dir;
    SystemProcessLauncher launcher;
    StartOptions options;
    options.workingDirectory = dir.path();
    test::await(launcher.start(shell, {"-c", "pwd > here.txt"}, options));
    const QString file = dir.filePath("here.txt");
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(file) && !deadline.hasExpired()) test::await(QCoro::sleepFor(std::chrono::milliseconds(20)));
    // The shell creates here.txt before pwd writes into it, so the file can exist while still
    // empty. The pause gives the write time to land.
    test::await(QCoro::sleepFor(std::chrono::milliseconds(50)));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().trimmed(), dir.path().toUtf8());
    EXPECT_THROW(test::await(launcher.start(QStringLiteral("/nonexistent/app"), {}, {})), ProcessStartError);
}

TEST(SystemProcessLauncher, ElevationIsWindowsOnlyAndResultsAreChecked) {
    SystemProcessLauncher launcher;
    EXPECT_THROW(test::await(launcher.runElevated(shell, {})), UnsupportedError);
    StartOptions elevated;
    elevated.elevated = true;
    EXPECT_THROW(test::await(launcher.start(shell, {}, elevated)), UnsupportedError);

    EXPECT_NO_THROW(checkProcessResult(0));
    EXPECT_THROW(checkProcessResult(-1223), InstallCancelled);
    // 4294967295 is the unsigned 32-bit form of -1, so narrowing the code to 32 bits would mix up
    // the two cases.
    for (qint64 code : {qint64(5), qint64(-1), qint64(-2), qint64(4294967295LL)}) {
        try {
            checkProcessResult(code);
            ADD_FAILURE() << code;
        } catch (const InstallFailed& e) {
            EXPECT_EQ(e.code(), code);
        }
    }
}

} // namespace
} // namespace orvik
