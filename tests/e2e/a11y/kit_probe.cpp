// One window with every kind of control of the UI kit, for driving over the accessibility
// bus. Each activation prints one line to stdout ("tap primary", "toggle on", ...), so the
// driver can tell which control fired. Usage: kit_probe ru|en
#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/system/app_paths.h"
#include "core/theme/theme.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dialog.h"
#include "core/ui/ov_empty_state.h"
#include "core/ui/ov_notice.h"
#include "core/ui/ov_segmented.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_toggle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <list>

using namespace orvik;

namespace {

// Flushes after each line, since stdout into a pipe is buffered in blocks and a driver waiting for
// a line would otherwise not see it until much later.
void record(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The returned action holds its own copy of the line, so it stays valid after the caller's
// temporary string is gone.
OvButton::Action recorder(const QString& line) {
    return [line] { record(line); };
}

// Prints "confirm opened" before it asks for the dialog, then suspends until the answer is there
// and prints that. In between the event loop keeps running, so the window pointer must stay valid
// for the whole wait.
QCoro::Task<> confirmFlow(QWidget* window) {
    record(QStringLiteral("confirm opened"));
    const bool yes = co_await showOvConfirm(window, orvik::tr("Удалить всё?", "Remove everything?"),
                                            orvik::tr("Это нельзя отменить.", "This cannot be undone."),
                                            orvik::tr("Удалить", "Remove"), true);
    record(yes ? QStringLiteral("confirm yes") : QStringLiteral("confirm no"));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kit_probe"));
    // Without an argument the probe runs in Russian. Any word other than ru or en ends it with
    // code 2, before a folder is made or a setting touched.
    const QString lang = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ru");
    if (lang != QLatin1String("ru") && lang != QLatin1String("en")) {
        std::fprintf(stderr, "usage: kit_probe ru|en\n");
        return 2;
    }
    // Settings go to a throw-away data directory: the probe sets the language.
    QTemporaryDir data;
    // Has to come before AppPaths::init() and the settings calls, so that they work in the
    // temporary folder. QTemporaryDir removes that folder when main returns.
    qputenv("LOCALAPPDATA", data.path().toLocal8Bit());
    QCoro::waitFor(AppPaths::init());
    AppSettings::instance().load();
    // Must precede the widgets: their labels come from orvik::tr calls that run while the window
    // is being built.
    AppSettings::instance().setLocale(lang);
    applyOrvikTheme();

    QWidget window;
    window.setWindowTitle(QStringLiteral("kit_probe"));
    auto* column = new QVBoxLayout(&window);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new OvButton(orvik::tr("Установить", "Install"), recorder("tap primary"), OvButtonKind::primary));
    buttons->addWidget(new OvButton(orvik::tr("Обновить", "Refresh"), recorder("tap glass"), OvButtonKind::glass));
    buttons->addWidget(new OvButton(orvik::tr("Подробнее", "Details"), recorder("tap ghost"), OvButtonKind::ghost));
    buttons->addWidget(new OvButton(orvik::tr("Удалить", "Remove"), recorder("tap danger"), OvButtonKind::danger));
    // Disabled the kit's way: no onTap.
    buttons->addWidget(new OvButton(orvik::tr("Недоступно", "Unavailable"), {}, OvButtonKind::primary));
    // Busy: has an onTap, which must not run while busy.
    buttons->addWidget(
        new OvButton(orvik::tr("Загрузка", "Loading"), recorder("tap busy"), OvButtonKind::glass, true));
    // Disabled the Qt way: a screen may switch a whole control off while it saves.
    auto* switchedOff = new OvButton(orvik::tr("Выключена", "Switched off"), recorder("tap switched-off"),
                                     OvButtonKind::ghost);
    // The button keeps its action, so a "tap switched-off" line in the output would mean that a
    // disabled control still fired.
    switchedOff->setEnabled(false);
    buttons->addWidget(switchedOff);
    column->addLayout(buttons);

    auto* settings = new QHBoxLayout;
    auto* toggle = new OvToggle(false);
    // Stores the new value in the toggle before printing, so a driver that has read "toggle on"
    // can go on to query the control's state. The raw pointer is good for as long as the toggle
    // can call its own handler.
    toggle->setOnChanged([toggle](bool value) {
        toggle->setValue(value);
        record(value ? QStringLiteral("toggle on") : QStringLiteral("toggle off"));
    });
    settings->addWidget(toggle);
    auto* segmented = new OvSegmented<QString>({{QStringLiteral("day"), orvik::tr("День", "Day")},
                                                {QStringLiteral("week"), orvik::tr("Неделя", "Week")},
                                                {QStringLiteral("month"), orvik::tr("Месяц", "Month")}},
                                               QStringLiteral("day"));
    // Same order as for the toggle: value first, then the line. It prints the key and not the
    // label, so choosing the second segment gives "segment week" in both languages.
    segmented->setOnChanged([segmented](QString value) {
        segmented->setValue(value);
        record(QStringLiteral("segment ") + value);
    });
    settings->addWidget(segmented);
    settings->addStretch(1);
    column->addLayout(settings);

    column->addWidget(new OvNotice(orvik::tr("Нет связи с сервером.", "No connection to the server."),
                                   OvBadgeTone::warn,
                                   new OvButton(orvik::tr("Повторить", "Retry"), recorder("tap notice"),
                                                OvButtonKind::glass, false, true)));

    // Keeps the task of every confirmation started, one per press of the button below; finished
    // ones stay in the list until main returns. The button's handler uses the list and the window
    // by reference, which holds because both live in main for as long as app.exec() runs handlers.
    std::list<QCoro::Task<>> flows;
    column->addWidget(new OvButton(orvik::tr("Удалить всё…", "Remove everything…"),
                                   [&window, &flows] { flows.push_back(confirmFlow(&window)); },
                                   OvButtonKind::danger));

    column->addWidget(new OvEmptyState(OvIcon::cloudOff, orvik::tr("Пока пусто", "Nothing here yet"),
                                       orvik::tr("Здесь появятся программы.", "Programs will appear here."),
                                       new OvButton(orvik::tr("Обзор", "Browse"), recorder("tap empty"),
                                                    OvButtonKind::primary)),
                       1);

    window.resize(1100, 700);
    window.show();
    // No window manager under Xvfb: nothing makes the window active but us.
    window.activateWindow();
    // A zero timer fires once the event loop runs, so "ready" comes out after the window has been
    // built and shown, and the driver can take it as the sign to start.
    QTimer::singleShot(0, [] { record(QStringLiteral("ready")); });
    return app.exec();
}
