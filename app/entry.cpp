// The module's one exported entry, called by the host program.

#include "app/host_services.h"
#include "app/hub_main.h"
#include "core/system/endpoints.h"

#include <QApplication>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <exception>

#if defined(_WIN32)
#define ORVIK_EXPORT __declspec(dllexport)
#else
#define ORVIK_EXPORT __attribute__((visibility("default")))
#endif

namespace {

QCoro::Task<> runStartUp(QStringList args, orvik::HostHooks hooks) {
    try {
        co_await orvik::hubMain(std::move(args), std::move(hooks));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Orvik Hub could not start: %s\n", e.what());
        // Queued: start-up may fail before the event loop runs.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

} // namespace

extern "C" ORVIK_EXPORT int orvik_hub_entry(int argc, const char* const* argv, const OrvikHostServices* host) {
    // The dev override is read before anything else; a bad file ends the process with one
    // line. Loading its certificates this early makes Qt warn about the missing application
    // object, harmlessly: keep that noise off the one line.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const auto overrideError = orvik::Endpoints::applyDevOverride();
    qInstallMessageHandler(previous);
    if (const auto& error = overrideError) {
        std::fprintf(stderr, "%s\n", error->toUtf8().constData());
        return 2;
    }

    // Qt sees only the program name: the hub parses no toolkit options from its arguments.
    static int qtArgc = 1;
    static char programName[] = "OrvikHub";
    static char* qtArgv[] = {programName, nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Orvik Hub"));
    // Lets Wayland compositors match the window to the installed orvik-hub.desktop (X11
    // matches it through StartupWMClass).
    QGuiApplication::setDesktopFileName(QStringLiteral("orvik-hub"));
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));

    orvik::HostHooks hooks;
    if (host && host->windowCreated)
        hooks.windowCreated = host->windowCreated;

    auto startUp = runStartUp(std::move(args), std::move(hooks));
    return app.exec();
}
