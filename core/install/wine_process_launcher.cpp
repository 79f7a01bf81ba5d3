/*
 * Runs Windows programs as wine processes in the hub's prefix, which is prepared first if needed.
 * A waited run follows the child to its end and returns its exit code, while a start detaches it
 * and reports only a failure to start. Both get their program, arguments and environment from
 * wineCommand.
 */
#include "core/install/wine_process_launcher.h"

#include "core/l10n/l10n.h"

#include <QCoro/QCoroProcess>
#include <QProcess>

namespace orvik {

namespace {

QString cannotStart(const QString& path) {
    return orvik::tr(QStringLiteral("Не удалось запустить %1").arg(path), QStringLiteral("Could not start %1").arg(path));
}

void apply(QProcess& process, const WineCommand& c) {
    process.setProgram(c.program);
    process.setArguments(c.arguments);
    process.setProcessEnvironment(c.environment);
    // The folder is also empty when the Windows path could not be mapped into the prefix; the
    // child then inherits the hub's own working directory.
    if (!c.workingDirectory.isEmpty()) process.setWorkingDirectory(c.workingDirectory);
}

} // namespace

WineCommand WineProcessLauncher::command(const QString& path, const QStringList& args,
                                         const QString& windowsWorkingDirectory) const {
    return wineCommand(_prefix->setup(), path, args, QProcessEnvironment::systemEnvironment(), windowsWorkingDirectory);
}

QCoro::Task<qint64> WineProcessLauncher::run(QString path, QStringList args) {
    // The local copy keeps the prefix alive while the coroutine is suspended. The command comes
    // after prepare(), so wine is not started in a prefix that is still being made.
    auto prefix = _prefix;
    co_await prefix->prepare();
    const WineCommand c = wineCommand(prefix->setup(), path, args, QProcessEnvironment::systemEnvironment());
    QProcess process;
    apply(process, c);
    // Nothing of the installer's output is read, and nothing must fill a pipe.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    while (process.state() == QProcess::Starting) co_await qCoro(process).waitForStarted(-1);
    // A program that ended quickly is NotRunning too, so the error is what marks a failed start.
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        throw ProcessStartError(cannotStart(path));
    if (process.state() != QProcess::NotRunning) co_await qCoro(process).waitForFinished(-1);
    // wine itself ended by a signal: the crashed failure, as for any program here.
    if (process.exitStatus() == QProcess::CrashExit) co_return _crashResult(process.exitCode());
    // Going through quint32 keeps the result from being negative: -1 would come back as
    // 4294967295.
    co_return static_cast<qint64>(static_cast<quint32>(process.exitCode()));
}

QCoro::Task<qint64> WineProcessLauncher::runElevated(QString path, QStringList args) {
    co_return co_await run(std::move(path), std::move(args));
}

QCoro::Task<> WineProcessLauncher::start(QString path, QStringList args, StartOptions options) {
    auto prefix = _prefix;
    co_await prefix->prepare();
    const WineCommand c =
        wineCommand(prefix->setup(), path, args, QProcessEnvironment::systemEnvironment(), options.workingDirectory);
    QProcess process;
    apply(process, c);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The detached program outlives this local QProcess, so its exit code is not seen here.
    if (!process.startDetached()) throw ProcessStartError(cannotStart(path));
}

} // namespace orvik
