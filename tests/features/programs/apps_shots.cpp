// Dev tool: the Apps screen in states the simulator cannot show on this machine (installed
// programs, a download, a failed install, the hub's own update), rendered offscreen in both
// languages at every width.   apps_shots OUT_DIR
#include "core/theme/metrics.h"
#include "core/theme/theme.h"
#include "core/ui/obsidian_background.h"
#include "features/programs/program_list.h"
#include "features/programs/program_row.h"
#include "features/programs/programs_page.h"
#include "tests/features/programs/apps_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace orvik;
using test::ProductSpec;
using test::ReleaseSpec;

namespace {

// The order matters: shoot() reaches "id" as products[3]. The sizes of "tweak" and "hub" are also
// repeated there as progress totals.
const std::vector<ProductSpec> catalog{
    {"tweak", "Orvik Tweak", ReleaseSpec{"2.3.1", "2026-11-28", true, 4823117}, std::nullopt,
     {"Исправлена настройка DNS после выхода из спящего режима", "Быстрее запускается на Windows 11"},
     {"Fixed the DNS setup after waking from sleep", "Starts faster on Windows 11"}},
    {"vpn", "OrvikVPN", ReleaseSpec{"3.9.0", "2026-12-18", true, 29107334}, ReleaseSpec{"3.8.1", "2026-12-05"},
     {"Серверы в Казахстане и Армении", "Режим «Только для выбранных программ»"},
     {"Servers in Kazakhstan and Armenia", "The “Selected apps only” mode"}},
    {"mail", "Orvik Mail", ReleaseSpec{"1.12.0", "2026-11-14", false, 15734552}, std::nullopt,
     {"Папки можно перетаскивать"}, {"Folders can be dragged around"}},
    {"id", "Orvik ID", ReleaseSpec{"1.4.3", "2026-10-30", false, 6213447}, ReleaseSpec{"1.4.0", "2026-10-21"}, {}, {}},
    {"notes", "OrvikNotes", ReleaseSpec{"2.2.0", "2026-12-17", false, 13220918}, std::nullopt,
     {"Общие блокноты", "Экспорт в Markdown"}, {"Shared notebooks", "Export to Markdown"}},
    {"hub", "Orvik Hub", ReleaseSpec{"1.1.0", "2026-12-19", false, 21034771}, std::nullopt,
     {"Автоматические обновления в фоне", "Исправлено мигание значка в трее"},
     {"Automatic updates in the background", "Fixed the flickering tray icon"}},
};

// The values index the names array in shoot(), so both must keep the same order.
enum class Shot { busy, hubAlone, failed };

// Renders one state in one language at five widths. Each call has its own world, so installed
// programs and running tasks do not carry over to the next. The installer is scripted first, then
// the catalog is published, then the page is built and the action started.
void shoot(const QString& dir, Shot shot, const QString& lang) {
    test::AppsWorld world;
    world.setLanguage(lang);
    std::vector<ProductSpec> products = catalog;
    switch (shot) {
    case Shot::busy:
        // Against the catalog, the VPN (3.8.2, catalog 3.9.0) and the notes (2.1.0, catalog 2.2.0)
        // are behind, while the mail is current. Holding "tweak" stops its install inside the
        // download.
        world.installer->setInstalled("vpn", "3.8.2");
        world.installer->setInstalled("mail", "1.12.0");
        world.installer->setInstalled("id", "1.4");
        world.installer->setInstalled("notes", "2.1.0");
        world.installer->held << "tweak";
        break;
    case Shot::hubAlone:
        // Installs each of these at its own catalog version, so none of them is behind and the
        // hub's update stands alone. Every id listed must be in the catalog with a Windows
        // release, since the search result is dereferenced unchecked.
        for (const char* id : {"vpn", "mail", "id", "notes"})
            world.installer->setInstalled(id, products[size_t(std::find_if(products.begin(), products.end(),
                                                                             [&](auto& p) { return p.id == id; }) -
                                                                products.begin())]
                                                  .windows->version);
        world.installer->held << "hub";
        break;
    case Shot::failed:
        world.installer->setInstalled("mail", "1.12.0");
        // The fake installer throws this only after its download, verify and install steps.
        world.installer->failures["tweak"] = std::make_exception_ptr(InstallCancelled());
        // Changes the local copy, so the shared catalog stays whole for the next shots.
        products[3].windows.reset(); // "id" only for Android
        break;
    }
    world.publish(products);
    ObsidianBackground background;
    auto* page = new ProgramsPage(world.service, world.programs);
    background.setChild(page);
    background.resize(1280, 900);
    background.show();
    const auto productNamed = [&](const QString& id) { return page->list()->row(id)->product(); };
    // Keep the unfinished coroutines alive while the pictures are taken; they are awaited at the
    // end.
    std::optional<QCoro::Task<bool>> install;
    std::optional<QCoro::Task<>> self;
    switch (shot) {
    case Shot::busy:
        // Not awaited: the coroutine runs up to the closed gate, and on its way the installer
        // stores the progress callback that the next line calls. 1929246 of 4823117 bytes shows
        // about 40%.
        install.emplace(world.programs.install(productNamed("tweak")));
        world.installer->progressOf["tweak"](1929246, 4823117);
        page->list()->row("notes")->setExpanded(true, false);
        break;
    case Shot::hubAlone:
        self.emplace(world.programs.runSelfUpdate());
        // About 35% of the hub's download.
        world.installer->progressOf["hub"](7340032, 21034771);
        break;
    case Shot::failed:
        // Nothing holds "tweak" in this state, so the install can be awaited to its failure before
        // the pictures.
        test::await(world.programs.install(productNamed("tweak")));
        page->list()->row("mail")->setExpanded(true, false);
        break;
    }
    const char* names[] = {"busy", "hub", "failed"};
    // 720 and 719 sit on either side of the width at which the side navigation appears.
    for (int width : {1280, 960, 720, 719, 400}) {
        // The first wait lets the resize settle before the page's geometry is overridden below;
        // the second lets the page lay out and repaint before the grab.
        background.resize(width, width < 720 ? 1100 : 900);
        QTest::qWait(50);
        // From 720 px the shell's side navigation takes the window's left edge: the page gets the rest.
        if (width >= 720)
            page->setGeometry(OvMetrics::sideNavWidth, 0, width - OvMetrics::sideNavWidth, background.height());
        QTest::qWait(250);
        // Gives names such as "apps-busy-ru-1280.png"; a full run writes 30 pictures.
        const QString file = QStringLiteral("%1/apps-%2-%3-%4.png").arg(dir, names[int(shot)], lang).arg(width);
        background.grab().save(file);
    }
    // Opening a gate nobody waits on does nothing, so both ids are released whatever the state.
    world.installer->release("tweak");
    world.installer->release("hub");
    // The coroutines use the world's objects, so they must finish before it is destroyed.
    if (install)
        test::await(std::move(*install));
    if (self)
        test::await(std::move(*self));
    // The page refers to the world's service and controller and is deleted while both still exist.
    delete page;
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this has to be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication, which removes the options it recognizes from argc and argv.
    if (argc < 2)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    applyOrvikTheme();
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")})
        for (Shot shot : {Shot::busy, Shot::hubAlone, Shot::failed})
            shoot(dir, shot, lang);
    return 0;
}
