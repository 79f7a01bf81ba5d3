#include "core/install/wine_prefix.h"

#include "core/install/platform_installer.h"
#include "core/install/system_process_launcher.h"
#include "core/l10n/l10n.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace orvik {

bool WinePrefix::isPrepared() const { return QFileInfo::exists(winePreparedMark(_setup.prefix)); }

QCoro::Task<> WinePrefix::prepare() {
    // Everything this needs after a wait is copied: the prefix object lives as long as
    // the installer, but a waiting second caller only polls.
    while (_preparing) co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    if (isPrepared()) co_return;
    _preparing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_preparing};

    QDir().mkpath(_setup.prefix);
    // Without a display wineboot makes the same prefix, but shows no window of its own over
    // the hub's ("The Wine configuration is being updated").
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.remove(QStringLiteral("DISPLAY"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const WineCommand c = wineCommand(_setup, QStringLiteral("wineboot"), {QStringLiteral("--init")}, base);
    QProcess process;
    process.setProgram(c.program);
    process.setArguments(c.arguments);
    process.setProcessEnvironment(c.environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    while (process.state() == QProcess::Starting) co_await qCoro(process).waitForStarted(-1);
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        throw ProcessStartError(orvik::tr(QStringLiteral("Не удалось запустить %1").arg(c.program),
                                          QStringLiteral("Could not start %1").arg(c.program)));
    if (process.state() != QProcess::NotRunning) co_await qCoro(process).waitForFinished(-1);
    if (process.exitStatus() == QProcess::CrashExit) throw InstallFailed(-1);
    if (process.exitCode() != 0) throw InstallFailed(process.exitCode());
    QFile mark(winePreparedMark(_setup.prefix));
    if (!mark.open(QIODevice::WriteOnly)) throw InstallFailed(-1);
    mark.write("prepared by Orvik Hub\n");
}

} // namespace orvik
