// The Apps screen offscreen, over the real catalog service and programs controller: a
// catalog signed in the test, a scripted installer.
#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/theme/palette.h"
#include "core/ui/orvik_mark.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dialog.h"
#include "core/ui/ov_dot.h"
#include "core/ui/ov_empty_state.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_progress_bar.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_toast.h"
#include "features/programs/apps_texts.h"
#include "features/programs/program_list.h"
#include "features/programs/program_row.h"
#include "features/programs/programs_page.h"
#include "features/programs/progress_view.h"
#include "features/programs/text_action.h"
#include "features/programs/update_block.h"
#include "tests/features/programs/apps_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <iterator>

using namespace orvik;
using test::ProductSpec;
using test::ReleaseSpec;

namespace {

const QString ru = QStringLiteral("ru");
const QString en = QStringLiteral("en");

// What a row shows in its status part: the progress line during a job, else the text.
QString statusOf(const ProgramRow* row) {
    // isVisibleTo(row) asks whether the part would show if the row did, so the answer does not
    // depend on the row's own ancestors being visible.
    return row->progress()->isVisibleTo(row) ? row->progress()->text() : row->statusText()->text();
}
// An empty string stands for a hidden action, which lets the tables below write "" for a row that
// offers nothing.
QString actionOf(const ProgramRow* row) { return row->action()->isVisibleTo(row) ? row->action()->label() : QString(); }

// Runs the event loop while it polls, so network replies and coroutines started by a click can
// make progress. It returns false on timeout, hence the ASSERT_TRUE around most calls.
bool waitFor(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

// Owns the world (server, catalog service, programs controller, scripted installer) and one page
// shown over it. The usual order in a test is to script the installer, publish a catalog, which
// also triggers the scan, and then read the widgets.
class AppsPage : public ::testing::Test {
protected:
    explicit AppsPage(const QString& lang = ru) {
        world.setLanguage(lang);
        page = std::make_unique<ProgramsPage>(world.service, world.programs);
        // toast() and toastIsError() look the host up through the page, so it has to be installed
        // before a test raises a toast.
        OvToastHost::install(page.get());
        setWidth(1280);
        page->show();
    }
    // The page was built over the world's service and controller, so it is destroyed while both
    // still exist.
    ~AppsPage() override { page.reset(); }

    // A resize only takes full effect once the pending layout events have run, so they are
    // processed before the caller measures anything.
    void setWidth(int width, int height = 900) {
        page->resize(width, height);
        QCoreApplication::processEvents();
    }
    // Returns null for an id that has no row, which is how a test checks that a program has left
    // the list.
    ProgramRow* row(const QString& id) const { return page->list()->row(id); }
    const CatalogProduct& productOf(const QString& id) const { return row(id)->product(); }
    QString toast() const {
        auto* host = OvToastHost::of(page.get());
        return host && host->current() ? host->current()->message() : QString();
    }
    // Dereferences the current toast without a check, so call it only after toast() has returned
    // some text.
    bool toastIsError() const { return OvToastHost::of(page.get())->current()->isError(); }
    // The confirmation is a child of the page while it exists, so null means that no dialog is
    // open.
    OvDialog* dialog() const { return page->findChild<OvDialog*>(); }

    test::AppsWorld world;
    std::unique_ptr<ProgramsPage> page;
};

// Runs a test once per language. The parameter is already set when the fixture is constructed, so
// it can be handed to the base constructor, and t() picks the expected text that belongs to it.
class AppsPageIn : public AppsPage, public ::testing::WithParamInterface<QString> {
protected:
    AppsPageIn() : AppsPage(GetParam()) {}
    QString t(const char* r, const char* e) const { return GetParam() == en ? QString::fromUtf8(e) : QString::fromUtf8(r); }
};

// --- The subtitle and the states without a catalog ---------------------------------------

enum class Moment { nothingYet, loadingFirst, failedFirst, accepted, checkingAgain, failedAfterAccepted };

// PrintTo gives a failed case its short name in the output; without it the test framework would
// print the raw bytes of the struct.
struct SubtitleCase {
    const char* name;
    Moment moment;
    const char* ru;
    const char* en;
    friend void PrintTo(const SubtitleCase& c, std::ostream* os) { *os << c.name; }
};

// The second tuple element is the language. It goes to the base class so the page is built in that
// language from the start.
class Subtitle : public AppsPage,
                 public ::testing::WithParamInterface<std::tuple<SubtitleCase, QString>> {
protected:
    Subtitle() : AppsPage(std::get<1>(GetParam())) {}
};

TEST_P(Subtitle, FollowsTheCatalogServiceAndTheScan) {
    const auto& [c, lang] = GetParam();
    // With vpn installed and notes not, the expected count is "1 of 2": the third product has just
    // an Android release and is left out of the total.
    world.installer->setInstalled("vpn", "2.0.0");
    const std::vector<ProductSpec> products{{"vpn", "Orvik VPN", ReleaseSpec{"2.0.0"}},
                                            {"notes", "Orvik Notes", ReleaseSpec{"1.0.0"}},
                                            {"id", "Orvik ID", std::nullopt, ReleaseSpec{"1.0.0"}}};
    // Set when a case has to observe the page in the middle of a refresh. A QCoro task starts
    // running as soon as it is called, so the service is already loading when emplace() returns.
    std::optional<QCoro::Task<>> running;
    switch (c.moment) {
    case Moment::nothingYet: break;
    case Moment::loadingFirst:
        world.bytes = test::catalogDocument(products);
        running.emplace(world.service.refresh());
        break;
    case Moment::failedFirst:
        // The failure needs no catalog document: the service has accepted nothing yet, so the page
        // can show the error without any count.
        world.offline = true;
        test::await(world.service.refresh());
        break;
    case Moment::accepted: world.publish(products); break;
    case Moment::checkingAgain:
        // publish() leaves an accepted catalog behind, so the refresh started next is a recheck
        // and the subtitle keeps the count in front of the checking text.
        world.publish(products);
        running.emplace(world.service.refresh());
        break;
    case Moment::failedAfterAccepted:
        world.publish(products);
        world.offline = true;
        test::await(world.service.refresh());
        break;
    }
    EXPECT_EQ(page->subtitle(), QString::fromUtf8(lang == en ? c.en : c.ru));
    // The page is busy exactly in the cases that left a refresh running.
    EXPECT_EQ(page->pageBusy(), running.has_value());
    // The refresh still uses the world, so it has to end before the fixture is torn down.
    if (running)
        test::await(std::move(*running));
}

// Six moments in two languages give twelve tests, named like CountAndChecked_ru. The name function
// joins the parts with an underscore because test names allow only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Apps, Subtitle,
    ::testing::Combine(
        ::testing::Values(
            SubtitleCase{"NothingYet", Moment::nothingYet, "", ""},
            SubtitleCase{"LoadingWithoutCatalog", Moment::loadingFirst, "Загружаем каталог…", "Loading the catalog…"},
            SubtitleCase{"ErrorWithoutCatalog", Moment::failedFirst, "Не удалось обновить каталог, проверьте интернет",
                         "Could not update the catalog, check your connection"},
            // N counts installed programs, M those the installer supports (not the Android-only one).
            SubtitleCase{"CountAndChecked", Moment::accepted, "Установлено 1 из 2. Каталог проверен сейчас.",
                         "1 of 2 installed. Catalog checked now."},
            SubtitleCase{"CountWhileChecking", Moment::checkingAgain, "Установлено 1 из 2. Проверяем каталог…",
                         "1 of 2 installed. Checking the catalog…"},
            SubtitleCase{"ErrorTextAloneOverACatalog", Moment::failedAfterAccepted,
                         "Не удалось обновить каталог, проверьте интернет",
                         "Could not update the catalog, check your connection"}),
        ::testing::Values(ru, en)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).toStdString(); });

TEST_F(AppsPage, FirstStartOfflineShowsLoadingThenTheErrorAndRetryFetchesAgain) {
    world.offline = true;
    // The task is kept rather than awaited, so the checks below see the page while the first
    // request is still pending.
    auto first = world.service.refresh();
    EXPECT_EQ(page->subtitle(), "Загружаем каталог…");
    EXPECT_TRUE(page->loadingView()->isVisible());
    EXPECT_FALSE(page->emptyView()->isVisible());
    EXPECT_FALSE(page->footer()->isVisible());
    EXPECT_TRUE(page->pageBusy());
    // Finishing the refresh is what turns the loading view into the error. The offline server
    // makes it end without a catalog.
    test::await(std::move(first));

    EXPECT_EQ(page->subtitle(), "Не удалось обновить каталог, проверьте интернет");
    EXPECT_FALSE(page->loadingView()->isVisible());
    ASSERT_TRUE(page->emptyView()->isVisible());
    OvButton* retry = page->emptyView()->action();
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->label(), "Повторить");
    EXPECT_EQ(retry->kind(), OvButtonKind::ghost);
    EXPECT_TRUE(page->list()->rows().isEmpty());
    EXPECT_FALSE(page->pageBusy());

    // Back online: "Retry" refreshes, and the rows replace the empty state.
    world.offline = false;
    world.bytes = test::catalogDocument({{"vpn", "Orvik VPN", ReleaseSpec{"2.0.0"}}});
    retry->activate();
    // Checked before any event runs: the press itself must switch to the loading view, not the
    // reply that comes later.
    EXPECT_TRUE(page->loadingView()->isVisible());
    // Waits for loading to end, not for success; the row and footer checks below prove that a
    // catalog was accepted.
    ASSERT_TRUE(waitFor([&] { return !world.service.loading(); }));
    EXPECT_FALSE(page->emptyView()->isVisible());
    EXPECT_FALSE(page->loadingView()->isVisible());
    ASSERT_EQ(page->list()->rows().size(), 1);
    EXPECT_TRUE(page->footer()->isVisible());
    // The offline attempt counts as well: one request for it and one for the retry.
    EXPECT_EQ(world.server.requestCount("/downloads/catalog.json"), 2);
}

TEST_F(AppsPage, CheckForUpdatesRefreshesAndIsOffWhileTheCatalogLoads) {
    world.publish({{"vpn", "Orvik VPN", ReleaseSpec{"2.0.0"}}});
    TextAction* check = page->checkAction();
    EXPECT_EQ(check->label(), "Проверить обновления");
    EXPECT_EQ(page->signatureText()->text(),
              "Каталог подписан ключом Orvik, каждый файл сверяется по SHA256 перед установкой.");
    ASSERT_TRUE(check->enabled());
    check->activate();
    // The press starts the refresh at once, so the action is already off before any reply can
    // arrive, and a second press cannot start another.
    EXPECT_TRUE(world.service.loading());
    EXPECT_FALSE(check->enabled());
    ASSERT_TRUE(waitFor([&] { return !world.service.loading(); }));
    EXPECT_TRUE(check->enabled());
    // One request came from publish() and one from the press.
    EXPECT_EQ(world.server.requestCount("/downloads/catalog.json"), 2);
}

// --- Every phase's status part and action, in both layouts and languages -----------------

enum class Drive { none, download, downloadWithTotal, installStep, remove, fail };

// One row state and what it must show. installed, unsupported and drive say how to reach the
// state; the remaining fields are the expected texts, action and dot. windows and android may each
// be absent, which means the catalog has no release for that platform.
struct PhaseCase {
    const char* name;
    std::optional<ReleaseSpec> windows;
    std::optional<ReleaseSpec> android;
    std::optional<QString> installed; // the registered version (empty: one that does not parse)
    bool unsupported;
    Drive drive;
    const char* ruWide;
    const char* ruPhone;
    const char* enWide;
    const char* enPhone;
    const char* ruAction; // "" for none
    const char* enAction;
    // Compared only when an action is shown, so its value does not matter in cases whose action
    // text is empty.
    bool actionEnabled;
    // No value means the dot must be hidden, not that its colour is ignored.
    std::optional<QRgb> dot;
    friend void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }
};

// The tuple holds the case, the language and whether to use the phone width.
class RowPhases : public AppsPage,
                  public ::testing::WithParamInterface<std::tuple<PhaseCase, QString, bool /*phone*/>> {
protected:
    RowPhases() : AppsPage(std::get<1>(GetParam())) {}
};

TEST_P(RowPhases, StatusPartAndTheOneAction) {
    const auto& [c, lang, phone] = GetParam();
    setWidth(phone ? 400 : 1280);
    // The installer has to be scripted before publish(), because the scan that follows the new
    // catalog reads the versions. The substitute "1.4" gives the row no version to compare, so it
    // reads as installed with no update on offer.
    if (c.installed)
        world.installer->setInstalled("vpn", c.installed->isEmpty() ? QStringLiteral("1.4") : *c.installed);
    if (c.unsupported)
        world.installer->unsupported << "vpn";
    world.publish({{"vpn", "Orvik VPN", c.windows, c.android}});
    ProgramRow* r = row("vpn");
    ASSERT_TRUE(r);
    // A copy, so the product handed to the jobs below stays valid until they are awaited, whatever
    // happens to the row meanwhile.
    const CatalogProduct vpn = r->product();

    // At most one of these is filled. They keep the job suspended while the row is inspected and
    // are awaited at the end.
    std::optional<QCoro::Task<bool>> install;
    std::optional<QCoro::Task<>> uninstall;
    switch (c.drive) {
    case Drive::none: break;
    case Drive::download:
    case Drive::downloadWithTotal:
    case Drive::installStep:
        // A held program stops inside the fake until release(), which freezes the row in its job
        // state. The hold must be in place before the job starts.
        world.installer->held << "vpn";
        install.emplace(world.programs.install(vpn));
        // The install has already run up to the hold, so its callbacks are registered. 786432 of
        // 1572864 bytes is 0.75 of 1.5 MB: the text rounds to 0.8 while the bar's fraction is
        // exactly 0.5.
        if (c.drive == Drive::downloadWithTotal)
            world.installer->progressOf["vpn"](786432, 1572864);
        // Moving to the install step changes the phase from downloading to installing, which is
        // where Cancel disappears.
        if (c.drive == Drive::installStep)
            world.installer->stepOf["vpn"](InstallStep::install);
        break;
    case Drive::remove:
        world.installer->held << "vpn";
        uninstall.emplace(world.programs.uninstall(vpn));
        break;
    case Drive::fail:
        // This job is not held, so it ends by itself. install() reports the failure by returning
        // false, not by throwing, and the row keeps the error.
        world.installer->failures["vpn"] = std::make_exception_ptr(InstallFailed(5));
        EXPECT_FALSE(test::await(world.programs.install(vpn)));
        break;
    }

    const bool english = lang == en;
    EXPECT_EQ(statusOf(r), QString::fromUtf8(english ? (phone ? c.enPhone : c.enWide) : (phone ? c.ruPhone : c.ruWide)));
    EXPECT_EQ(actionOf(r), QString::fromUtf8(english ? c.enAction : c.ruAction));
    if (!actionOf(r).isEmpty()) {
        EXPECT_EQ(r->action()->enabled(), c.actionEnabled);
    }
    // Checked in both directions, so a dot that stays visible in a state without one fails too.
    EXPECT_EQ(r->statusDot()->isVisibleTo(r), c.dot.has_value());
    if (c.dot) {
        EXPECT_EQ(r->statusDot()->color(), OvColor::c(*c.dot));
    }
    if (c.drive == Drive::downloadWithTotal) {
        EXPECT_EQ(r->progress()->fraction(), 0.5);
    }
    // These three states have no byte total to show, so the bar must be indeterminate instead of
    // standing at zero.
    if (c.drive == Drive::download || c.drive == Drive::installStep || c.drive == Drive::remove) {
        EXPECT_EQ(r->progress()->fraction(), std::nullopt); // indeterminate
    }
    // On the phone the icon of a program that cannot run here is dimmed.
    EXPECT_EQ(r->icon()->graphicsEffect()->isEnabled(), phone && c.drive == Drive::none && !c.installed &&
                                                            (c.unsupported || !c.windows));

    // A held job would wait forever without this, and the awaits below would not return. Where
    // nothing is held it has no job to wake.
    world.installer->release("vpn");
    if (install)
        test::await(std::move(*install));
    if (uninstall)
        test::await(std::move(*uninstall));
}

// A plain release used where the version alone matters. Its default size is the 1.5 MB that
// appears in the expected texts.
const ReleaseSpec win2{QStringLiteral("2.0.0")};
const std::optional<QRgb> noDot;
const std::optional<QRgb> okDot = OvColor::ok;
const std::optional<QRgb> errorDot = OvColor::error;

// Eleven states, two languages and two widths give 44 tests. The wide and phone texts differ just
// for programs that cannot run here; the other rows repeat the same text to pin that down.
INSTANTIATE_TEST_SUITE_P(
    Apps, RowPhases,
    ::testing::Combine(
        ::testing::Values(
            PhaseCase{"AndroidOnly", std::nullopt, ReleaseSpec{"1.0.0"}, std::nullopt, false, Drive::none,
                      "для Android", "Только для Android", "for Android", "Android only", "", "", false, noDot},
            PhaseCase{"NotForThisInstaller", win2, std::nullopt, std::nullopt, true, Drive::none, "для Windows",
                      "Только для Windows", "for Windows", "Windows only", "", "", false, noDot},
            PhaseCase{"NotInstalled", win2, std::nullopt, std::nullopt, false, Drive::none,
                      "не установлена · 1,5 МБ", "не установлена · 1,5 МБ", "not installed · 1.5 MB",
                      "not installed · 1.5 MB", "Установить", "Install", true, noDot},
            PhaseCase{"Latest", win2, std::nullopt, "2.0.0", false, Drive::none, "2.0.0, последняя",
                      "2.0.0, последняя", "2.0.0, latest", "2.0.0, latest", "Открыть", "Open", true, okDot},
            PhaseCase{"InstalledWithoutAVersion", win2, std::nullopt, "", false, Drive::none, "установлена",
                      "установлена", "installed", "installed", "Открыть", "Open", true, okDot},
            PhaseCase{"Update", win2, std::nullopt, "1.0.0", false, Drive::none, "было 1.0.0, станет 2.0.0",
                      "было 1.0.0, станет 2.0.0", "1.0.0 → 2.0.0", "1.0.0 → 2.0.0", "Обновить", "Update", true, noDot},
            PhaseCase{"DownloadStarting", win2, std::nullopt, std::nullopt, false, Drive::download, "Загрузка",
                      "Загрузка", "Downloading", "Downloading", "Отменить", "Cancel", true, noDot},
            PhaseCase{"Downloading", win2, std::nullopt, std::nullopt, false, Drive::downloadWithTotal,
                      "Загрузка 0,8 из 1,5 МБ", "Загрузка 0,8 из 1,5 МБ", "Downloading 0.8 of 1.5 MB",
                      "Downloading 0.8 of 1.5 MB", "Отменить", "Cancel", true, noDot},
            PhaseCase{"Installing", win2, std::nullopt, std::nullopt, false, Drive::installStep, "Установка",
                      "Установка", "Installing", "Installing", "", "", false, noDot},
            PhaseCase{"Removing", win2, std::nullopt, "2.0.0", false, Drive::remove, "Удаление", "Удаление",
                      "Removing", "Removing", "", "", false, noDot},
            PhaseCase{"Failed", win2, std::nullopt, std::nullopt, false, Drive::fail, "Установка не удалась (код 5)",
                      "Установка не удалась (код 5)", "Installation failed (code 5)", "Installation failed (code 5)",
                      "Понятно", "Dismiss", true, errorDot}),
        ::testing::Values(ru, en), ::testing::Bool()),
    [](const auto& info) {
        // Builds names such as Latest_en_phone.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).toStdString() +
               (std::get<2>(info.param) ? "_phone" : "_wide");
    });

// Uses one row of each kind: vpn to be installed, notes with an update, mail up to date and tweak
// not installed. That way one running job can be checked against install, update, remove and open
// at once.
TEST_F(AppsPage, WhileOneProgramDownloadsEveryInstallUpdateAndRemoveIsOffAndItsRowOffersCancel) {
    world.installer->setInstalled("notes", "1.0.0");
    world.installer->setInstalled("mail", "1.0.0");
    world.installer->held << "vpn";
    world.publish({{"vpn", "Orvik VPN", win2},
                   {"notes", "Orvik Notes", win2},
                   {"mail", "Orvik Mail", ReleaseSpec{"1.0.0"}},
                   {"tweak", "Orvik Tweak", win2}});
    // Remove sits in the expanded part, so both rows are opened first. The second argument turns
    // the animation off, which makes the part visible at once.
    row("mail")->setExpanded(true, false);
    row("notes")->setExpanded(true, false);
    // Both conditions are needed: a hidden action may still count as enabled, and a visible one
    // may be switched off.
    const auto enabledNow = [&](TextAction* a) { return a->isVisibleTo(page.get()) && a->enabled(); };
    ASSERT_TRUE(enabledNow(row("tweak")->action()));
    ASSERT_TRUE(enabledNow(row("mail")->removeAction()));

    row("vpn")->action()->activate(); // "Install"
    // The filter matches any entry that contains the text, uninstall entries included, so this
    // also shows that nothing was removed.
    ASSERT_EQ(world.installer->calls.filter("install:").join(' '), "install:vpn");
    // The action that started the job is now the one that cancels it, so it has to stay enabled
    // while the others go off.
    EXPECT_EQ(actionOf(row("vpn")), "Отменить");
    EXPECT_TRUE(row("vpn")->action()->enabled());
    // The labels must not change while another program is busy; the actions are only switched off,
    // so the rows do not jump.
    EXPECT_EQ(actionOf(row("tweak")), "Установить");
    EXPECT_FALSE(row("tweak")->action()->enabled());
    EXPECT_EQ(actionOf(row("notes")), "Обновить");
    EXPECT_FALSE(row("notes")->action()->enabled());
    EXPECT_TRUE(row("notes")->removeAction()->isVisibleTo(page.get()));
    EXPECT_FALSE(row("notes")->removeAction()->enabled());
    EXPECT_FALSE(row("mail")->removeAction()->enabled());
    EXPECT_TRUE(row("mail")->action()->enabled()) << "Open stays available";
    // The block is visible because notes has an update. Its button counts as busy although the
    // running job is not one of its own.
    EXPECT_TRUE(page->updateBlock()->button()->busy());

    // Cancel: the download stops, the row returns to "not installed" without an error.
    row("vpn")->action()->activate();
    // The fake holds even a cancelled job, so the cancellation takes effect once the hold is
    // released.
    world.installer->release("vpn");
    ASSERT_TRUE(waitFor([&] { return !world.programs.anyBusy(); }));
    EXPECT_EQ(statusOf(row("vpn")), "не установлена · 1,5 МБ");
    EXPECT_TRUE(row("vpn")->action()->enabled());
    EXPECT_TRUE(row("tweak")->action()->enabled());
    EXPECT_TRUE(row("mail")->removeAction()->enabled());
    EXPECT_FALSE(page->updateBlock()->button()->busy());
    EXPECT_TRUE(toast().isEmpty()) << "a cancelled install announces nothing";
}

TEST_F(AppsPage, AFailedInstallShowsItsErrorUntilDismissedThenTheScannedPhaseReturns) {
    world.installer->setInstalled("notes", "1.0.0");
    // The exception carries its own text, but the row must show the wording for a failed download,
    // so the two are deliberately different.
    world.installer->failures["vpn"] = std::make_exception_ptr(DownloadFailed(QStringLiteral("нет связи")));
    world.installer->failures["notes"] = std::make_exception_ptr(InstallCancelled());
    world.publish({{"vpn", "Orvik VPN", win2}, {"notes", "Orvik Notes", win2}});
    row("vpn")->action()->activate();
    row("notes")->action()->activate();
    // Waits for both errors to be recorded; the two presses return before that is certain.
    ASSERT_TRUE(waitFor([&] { return world.programs.errors().size() == 2; }));
    EXPECT_EQ(statusOf(row("vpn")), "Загрузка не удалась, проверьте интернет");
    EXPECT_EQ(statusOf(row("notes")), "Вы отменили запрос прав администратора");
    EXPECT_TRUE(toast().isEmpty()) << "the row shows the failure, no toast";

    // The dismissed rows must differ: vpn goes back to not installed and notes back to its update,
    // which shows that each returns to its scanned phase and not to a common default.
    for (const auto& [id, scanned] : {std::pair{"vpn", "не установлена · 1,5 МБ"}, {"notes", "было 1.0.0, станет 2.0.0"}}) {
        ASSERT_EQ(actionOf(row(id)), "Понятно");
        // Dismissing only drops the error; no new scan or job is needed, so the text is right
        // immediately after the press.
        row(id)->action()->activate();
        EXPECT_EQ(statusOf(row(id)), QString::fromUtf8(scanned));
        EXPECT_FALSE(row(id)->statusDot()->isVisibleTo(row(id)));
    }
    EXPECT_EQ(actionOf(row("vpn")), "Установить");
    EXPECT_EQ(actionOf(row("notes")), "Обновить");
}

TEST_F(AppsPage, ARowInstallsTheReleaseOfTheNewestCatalogEvenAtTheSameVersionAndSize) {
    world.publish({{"vpn", "Orvik VPN", win2}});
    // The digest is the one thing that changes. A row that compared version and size to decide
    // whether to take the new product would keep the old release.
    ReleaseSpec republished = win2;
    republished.sha256 = QString(64, QLatin1Char('c'));
    // The later issue time makes this the newer of the two catalogs.
    world.publish({{"vpn", "Orvik VPN", republished}}, QStringLiteral("2026-12-20T10:00:00Z"));
    ASSERT_FALSE(world.service.error()) << world.service.error()->toStdString();
    // The controller is checked first, so that a failure at the end can be blamed on the row
    // alone.
    ASSERT_EQ(world.programs.products().front().windows->installer.sha256, republished.sha256);
    row("vpn")->action()->activate();
    ASSERT_TRUE(waitFor([&] { return world.installer->calls.contains("install:vpn"); }));
    // digestOf records what the installer was handed. This is the value that matters, because a
    // stale digest would be compared with the newly published file.
    EXPECT_EQ(world.installer->digestOf.value("vpn"), republished.sha256) << "the row kept the older release";
}

// --- Flows: install with its toast, open, remove -------------------------------------------

TEST_P(AppsPageIn, ASuccessfulInstallAnnouncesItselfWithOpen) {
    world.publish({{"vpn", "Orvik VPN", win2}});
    row("vpn")->action()->activate();
    // The toast is raised after the job has ended and the row has been rescanned, so the status
    // below can be read without another wait.
    ASSERT_TRUE(waitFor([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), t("Orvik VPN установлена", "Orvik VPN is installed"));
    EXPECT_FALSE(toastIsError());
    EXPECT_EQ(statusOf(row("vpn")), t("2.0.0, последняя", "2.0.0, latest"));
    OvButton* open = OvToastHost::of(page.get())->current()->actionButton();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->label(), t("Открыть", "Open"));
    // Set only now: failures are looked up by program and not by operation, so an earlier entry
    // would have made the install itself fail.
    world.installer->failures["vpn"] = std::make_exception_ptr(InstallRefused(QStringLiteral("gone")));
    open->activate(); // its failure is ignored
    ASSERT_TRUE(waitFor([&] { return world.installer->calls.contains("launch:vpn"); }));
    // Gives an error toast the chance to appear before checking that the success toast is still
    // the current one.
    QCoreApplication::processEvents();
    EXPECT_EQ(toast(), t("Orvik VPN установлена", "Orvik VPN is installed"));
}

TEST_P(AppsPageIn, OpenThatFailsShowsTheInstallersTextInAnErrorToast) {
    world.installer->setInstalled("vpn", "2.0.0");
    // orvik::tr() chooses the language when it is called, and the fixture has set it by then. The
    // toast must repeat the installer's text unchanged.
    world.installer->failures["vpn"] = std::make_exception_ptr(
        InstallRefused(orvik::tr("Не нашли программу в папке установки", "The app was not found in its install folder")));
    world.publish({{"vpn", "Orvik VPN", win2}});
    ASSERT_EQ(actionOf(row("vpn")), t("Открыть", "Open"));
    row("vpn")->action()->activate();
    ASSERT_TRUE(waitFor([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), t("Не нашли программу в папке установки", "The app was not found in its install folder"));
    EXPECT_TRUE(toastIsError());
}

TEST_P(AppsPageIn, RemoveAsksInADangerConfirmationAndReportsAFailure) {
    world.installer->setInstalled("vpn", "2.0.0");
    world.publish({{"vpn", "Orvik VPN", win2}});
    row("vpn")->setExpanded(true, false);
    // The pointer is used through all three rounds below, so the row must keep its widget across
    // the failure and the successful removal.
    TextAction* remove = row("vpn")->removeAction();
    ASSERT_TRUE(remove->isVisibleTo(page.get()));
    EXPECT_EQ(remove->label(), t("Удалить", "Remove"));
    EXPECT_EQ(remove->tone(), TextActionTone::danger);

    // Cancelled: nothing is removed.
    remove->activate();
    ASSERT_TRUE(dialog());
    // The parts of the dialog are found by object name, so renaming them in the dialog breaks
    // these lookups, and the null result would be dereferenced here.
    EXPECT_EQ(dialog()->findChild<OvText*>("confirmTitle")->text(), t("Удалить Orvik VPN?", "Remove Orvik VPN?"));
    EXPECT_EQ(dialog()->findChild<OvText*>("confirmMessage")->text(),
              t("Программа будет удалена с этого компьютера. Её всегда можно установить снова.",
                "The app will be removed from this computer. You can always install it again."));
    auto* ok = dialog()->findChild<OvButton*>("confirmOk");
    EXPECT_EQ(ok->label(), t("Удалить", "Remove"));
    EXPECT_EQ(ok->kind(), OvButtonKind::danger);
    dialog()->findChild<OvButton*>("confirmCancel")->activate();
    // The dialog goes away through the event loop, not within the press, so its absence has to be
    // waited for.
    ASSERT_TRUE(waitFor([&] { return !dialog(); }));
    EXPECT_FALSE(world.installer->calls.contains("uninstall:vpn"));

    // Confirmed but failing: the uninstaller's text in an error toast; the row stays.
    world.installer->failures["vpn"] = std::make_exception_ptr(InstallFailed(3));
    remove->activate();
    ASSERT_TRUE(dialog());
    dialog()->findChild<OvButton*>("confirmOk")->activate();
    ASSERT_TRUE(waitFor([&] { return !toast().isEmpty(); }));
    // A failed removal uses the same wording as a failed install, including the word for
    // installation.
    EXPECT_EQ(toast(), t("Установка не удалась (код 3)", "Installation failed (code 3)"));
    EXPECT_TRUE(toastIsError());
    EXPECT_EQ(actionOf(row("vpn")), t("Открыть", "Open"));

    // Confirmed: removed, the row offers the install again and hides "Remove".
    world.installer->failures.remove("vpn");
    // The dialog from the failed round must be gone first, or dialog() could return that one
    // instead of the new one.
    ASSERT_TRUE(waitFor([&] { return !dialog(); }));
    remove->activate();
    ASSERT_TRUE(dialog());
    dialog()->findChild<OvButton*>("confirmOk")->activate();
    ASSERT_TRUE(waitFor([&] { return actionOf(row("vpn")) == t("Установить", "Install"); }));
    // One call from the failing round and one from this one; the cancelled round made none.
    EXPECT_EQ(world.installer->calls.count("uninstall:vpn"), 2);
    EXPECT_FALSE(remove->isVisibleTo(page.get()));
}

TEST_F(AppsPage, RemoveWithAnInstallerForAnotherPlatformSaysTheSystemAsks) {
    // With this off the installer takes Android releases, so the product below is published for
    // both platforms to keep the installed program supported.
    world.installer->windowsReleases = false;
    world.installer->setInstalled("vpn", "2.0.0");
    world.publish({{"vpn", "Orvik VPN", win2, ReleaseSpec{"2.0.0"}}});
    row("vpn")->setExpanded(true, false);
    row("vpn")->removeAction()->activate();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->findChild<OvText*>("confirmMessage")->text(),
              "Android попросит подтвердить удаление. Программу всегда можно установить снова.");
    dialog()->findChild<OvButton*>("confirmCancel")->activate();
    ASSERT_TRUE(waitFor([&] { return !dialog(); }));
}

// --- The expanded part and the description line -------------------------------------------

TEST_F(AppsPage, TheExpandedPartTellsWhatIsNewAndOffersRemoveOnlyForInstalledPrograms) {
    world.installer->setInstalled("vpn", "2.0.0");
    // The third field of the release asks for administrator rights, which adds the note checked
    // below. The two lists are the changelogs in Russian and English; this test runs in Russian.
    world.publish({{"vpn", "Orvik VPN", ReleaseSpec{"2.0.0", "2026-12-01", true}, std::nullopt,
                    {"Новый протокол", "Меньше разрывов"}, {"New protocol", "Fewer drops"}},
                   {"notes", "Orvik Notes", std::nullopt, ReleaseSpec{"3.1.0"}, {}, {}},
                   {"mail", "Orvik Mail", win2}});
    ProgramRow* vpn = row("vpn");
    EXPECT_FALSE(vpn->details()->isVisibleTo(vpn));
    vpn->activate(); // a tap anywhere on the row
    EXPECT_TRUE(vpn->expanded());
    // The part opens over time, so its final state is not there yet. finishAnimation() jumps to
    // the end and spares the test a timed wait.
    EXPECT_TRUE(vpn->animating());
    vpn->finishAnimation();
    // The height is read next, and it is right only after the pending layout events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(vpn->details()->isVisibleTo(vpn));
    EXPECT_GT(vpn->details()->height(), 0);
    EXPECT_EQ(vpn->whatsNewText()->text(), "Что нового в 2.0.0");
    QStringList lines;
    for (OvText* t : vpn->changelogTexts())
        lines << t->text();
    EXPECT_EQ(lines, QStringList({"Новый протокол", "Меньше разрывов"}));
    EXPECT_TRUE(vpn->removeAction()->isVisibleTo(vpn));
    // The description and the administrator note share one line, joined by a dot.
    EXPECT_EQ(vpn->descriptionText()->text(), "Описание Orvik VPN · просит права администратора");

    // Android-only: the latest version is the Android one, no changelog, nothing to remove,
    // and no administrator note.
    ProgramRow* notes = row("notes");
    notes->setExpanded(true, false);
    EXPECT_EQ(notes->whatsNewText()->text(), "Что нового в 3.1.0");
    // An empty changelog still gives one line, the fallback text, so the expanded part is not left
    // blank.
    ASSERT_EQ(notes->changelogTexts().size(), 1);
    EXPECT_EQ(notes->changelogTexts()[0]->text(), "Список изменений не указан.");
    EXPECT_FALSE(notes->removeAction()->isVisibleTo(notes));
    EXPECT_FALSE(row("mail")->removeAction()->isVisibleTo(row("mail"))) << "not installed";

    // Closing animates back to nothing.
    vpn->activate();
    // The part is hidden when the closing animation ends, not when it starts.
    vpn->finishAnimation();
    EXPECT_FALSE(vpn->details()->isVisibleTo(vpn));

    // On the phone the description moves into the expanded part.
    setWidth(400);
    // vpn is closed by now and notes still open, so the two checks cover both places: the line in
    // the row is gone and the one in the details has taken over.
    EXPECT_FALSE(vpn->descriptionText()->isVisibleTo(vpn));
    EXPECT_TRUE(notes->detailsDescription()->isVisibleTo(notes));
    EXPECT_EQ(notes->detailsDescription()->text(), "Описание Orvik Notes");

    // Without the Windows installer there is no administrator note.
    world.installer->windowsReleases = false;
    // Changing a field of the fake notifies nobody, so the signal is sent by hand to make the rows
    // read it again.
    emit world.programs.changed();
    // vpn is closed, yet its text must be current, so the details are updated even while they are
    // hidden.
    EXPECT_EQ(vpn->detailsDescription()->text(), "Описание Orvik VPN");
}

TEST_F(AppsPage, RowsFollowTheCatalogOrderWithoutTheHubAndIconsByProductId) {
    // The hub is placed second, not at an end, so that leaving it out must not disturb the order
    // of its neighbours.
    world.publish({{"tweak", "Orvik Tweak", win2}, {"hub", "Orvik Hub", ReleaseSpec{"1.0.1"}},
                   {"id", "Orvik ID", win2}, {"mail", "Orvik Mail", win2}});
    QStringList ids;
    QList<OvVessel> vessels;
    for (ProgramRow* r : page->list()->rows()) {
        ids << r->product().id;
        vessels << r->icon()->vessel();
    }
    EXPECT_EQ(ids, QStringList({"tweak", "id", "mail"}));
    EXPECT_EQ(vessels, QList<OvVessel>({OvVessel::tweak, OvVessel::id, OvVessel::mail}));
    // 40 is the wide size and 36 the phone size; other tests read this number to tell which
    // arrangement a row has taken.
    EXPECT_EQ(row("tweak")->icon()->markSize(), 40);
    setWidth(400);
    EXPECT_EQ(row("tweak")->icon()->markSize(), 36);
}

// Beside the side navigation a narrow window leaves too little room for the wide rows (the
// description wrapped word by word): the rows and the update block take the phone
// arrangement until the page is wide enough again.
TEST_F(AppsPage, ANarrowPageBesideTheSideNavigationTakesThePhoneRows) {
    // An installed older version gives the page an update, without which the block would be hidden
    // and its arrangement could not be checked.
    world.installer->setInstalled("tweak", "1.0.0");
    world.publish({{"tweak", "Orvik Tweak", win2}, {"mail", "Orvik Mail", win2}});
    // The update block's button: under the list (at its left) or beside it (at its right).
    auto buttonAtLeft = [this] {
        // The position is mapped into the block because the button may sit in a nested widget.
        // Left of the middle means under the list, right of it means beside it.
        UpdateBlock* block = page->updateBlock();
        return block->button()->mapTo(block, QPoint()).x() < block->width() / 2;
    };
    QWidget window;
    page->setParent(&window);
    window.resize(720, 900);
    // The page starts at 232 and is 488 wide, so it fills the 720 pixel window up to its right
    // edge, as it would beside the navigation.
    page->setGeometry(232, 0, 488, 900);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(row("tweak")->icon()->markSize(), 36);
    EXPECT_FALSE(row("mail")->descriptionText()->isVisibleTo(row("mail")));
    ASSERT_TRUE(page->updateBlock()->isVisibleTo(page.get()));
    EXPECT_TRUE(buttonAtLeft());
    window.resize(960, 900);
    // Again 232 plus 728 fills the window, now 960 wide. The switch between the arrangements
    // therefore lies somewhere between a page width of 488 and 728.
    page->setGeometry(232, 0, 728, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(row("tweak")->icon()->markSize(), 40);
    EXPECT_TRUE(row("mail")->descriptionText()->isVisibleTo(row("mail")));
    EXPECT_FALSE(buttonAtLeft());
    // A widget deletes its children, so the page has to leave the window before the window goes
    // out of scope; otherwise the fixture would delete it a second time.
    page->setParent(nullptr); // the fixture owns it
}

// --- The update block ----------------------------------------------------------------------

struct BlockCase {
    const char* name;
    std::vector<ProductSpec> products;
    QMap<QString, QString> installed;
    const char* title;
    const char* detail; // "" when hidden
    QStringList lines;
    const char* note;   // "" when hidden
    const char* button;
    QStringList calls;  // what the press runs, in order
    friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateBlockShapes : public AppsPage, public ::testing::WithParamInterface<BlockCase> {};

// 21034771 bytes divided by 1048576 is about 20.06, shown as 20.1 MB. The third changelog line is
// there to prove that the block stops after two.
const ProductSpec hub110{"hub", "Orvik Hub", ReleaseSpec{"1.1.0", "2026-12-19", false, 21034771},
                         std::nullopt, {"Обновления в фоне", "Тише значок", "Третья строка"}, {}};
// The running hub is 1.0.1+2. The same three numbers without the build part must not count as an
// update.
const ProductSpec hubSame{"hub", "Orvik Hub", ReleaseSpec{"1.0.1"}};
// Needs administrator rights, so its detail text ends with that note; 29107334 bytes is shown as
// 27.8 MB.
const ProductSpec vpn390{"vpn", "OrvikVPN", ReleaseSpec{"3.9.0", "2026-12-18", true, 29107334}, std::nullopt,
                         {"Серверы в Армении"}, {}};
// Needs no administrator rights, so the note about closing the app appears instead. 13220918 bytes
// is shown as 12.6 MB.
const ProductSpec notes220{"notes", "OrvikNotes", ReleaseSpec{"2.2.0", "2026-12-17", false, 13220918}, std::nullopt,
                           {"Общие блокноты", "Экспорт в Markdown", "Ещё"}, {}};

TEST_P(UpdateBlockShapes, TextsAndWhatTheButtonRuns) {
    const BlockCase& c = GetParam();
    // Installed versions have to be registered before publish(), whose scan decides which products
    // are updates.
    for (auto it = c.installed.cbegin(); it != c.installed.cend(); ++it)
        world.installer->setInstalled(it.key(), it.value());
    world.publish(c.products);
    UpdateBlock* block = page->updateBlock();
    ASSERT_TRUE(block->isVisible());
    EXPECT_EQ(block->titleText()->text(), QString::fromUtf8(c.title));
    // A hidden text counts as empty, so leftover text in a hidden label does not fail the case,
    // while one that is shown by mistake does.
    EXPECT_EQ(block->detailText()->isVisibleTo(block) ? block->detailText()->text() : QString(), QString::fromUtf8(c.detail));
    QStringList lines;
    for (OvText* t : block->lineTexts())
        lines << t->text();
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(block->noteText()->isVisibleTo(block) ? block->noteText()->text() : QString(), QString::fromUtf8(c.note));
    EXPECT_EQ(block->button()->label(), QString::fromUtf8(c.button));
    EXPECT_EQ(block->button()->kind(), OvButtonKind::primary);
    // An icon is shown only for a single update; with several there is no one program it could
    // stand for.
    EXPECT_EQ(block->icon()->isVisibleTo(block), block->single());
    if (block->single()) {
        EXPECT_EQ(block->icon()->markSize(), 56);
    }

    block->button()->activate();
    // The hub's update is tracked apart from the program jobs, so both have to be idle before the
    // calls are complete.
    ASSERT_TRUE(waitFor([&] { return !world.programs.anyBusy() && !world.programs.selfProgress().value(); }));
    // The pattern needs the colon right after install or installSelf. That leaves out the
    // installed: entries written by scans and any uninstall: entry.
    EXPECT_EQ(world.installer->calls.filter(QRegularExpression("^install(Self)?:")), c.calls);
}

// In the case with all three, the hub stands second in the catalog but comes last in both the
// lines and the calls. Its update closes the hub, so anything queued after it would be cut off.
// One update gets a title and detail, several get a count and one line each.
INSTANTIATE_TEST_SUITE_P(
    Apps, UpdateBlockShapes,
    ::testing::Values(
        BlockCase{"OneProgram", {hubSame, vpn390, notes220}, {{"vpn", "3.9.0"}, {"notes", "2.1.0"}},
                  "OrvikNotes 2.2.0", "У вас 2.1.0 · 12,6 МБ · приложение закроется на время установки",
                  {"Общие блокноты", "Экспорт в Markdown"}, "", "Обновить", {"install:notes"}},
        BlockCase{"OneProgramWithAdminRights", {vpn390}, {{"vpn", "3.8.2"}}, "OrvikVPN 3.9.0",
                  "У вас 3.8.2 · 27,8 МБ · просит права администратора", {"Серверы в Армении"}, "", "Обновить",
                  {"install:vpn"}},
        BlockCase{"TheHubAlone", {hub110, vpn390}, {{"vpn", "3.9.0"}}, "Orvik Hub 1.1.0",
                  "20,1 МБ · Hub закроется и откроется снова", {"Обновления в фоне", "Тише значок"}, "", "Обновить",
                  {"installSelf:hub"}},
        BlockCase{"TwoProgramsAndTheHub", {vpn390, hub110, notes220}, {{"vpn", "3.8.2"}, {"notes", "2.1.0"}},
                  "Доступно обновлений: 3", "",
                  {"OrvikVPN  3.8.2 → 3.9.0", "OrvikNotes  2.1.0 → 2.2.0", "Orvik Hub  1.0.1+2 → 1.1.0"},
                  "Hub обновится последним и откроется снова.", "Обновить всё",
                  {"install:vpn", "install:notes", "installSelf:hub"}},
        BlockCase{"TwoProgramsOneWithoutAVersion", {vpn390, notes220}, {{"vpn", "3.8.2"}, {"notes", "2.1.0"}},
                  "Доступно обновлений: 2", "", {"OrvikVPN  3.8.2 → 3.9.0", "OrvikNotes  2.1.0 → 2.2.0"}, "",
                  "Обновить всё", {"install:vpn", "install:notes"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The hub matches the running version and vpn the installed one, so neither source of updates
// yields anything.
TEST_F(AppsPage, NoUpdatesNoBlock) {
    world.installer->setInstalled("vpn", "3.9.0");
    world.publish({hubSame, vpn390});
    EXPECT_FALSE(page->updateBlock()->isVisible());
}

TEST_F(AppsPage, TheHubsOwnUpdateShowsItsProgressAndAFailureEndsInAnErrorToast) {
    // The fixture built the page in Russian. Switching afterwards also checks that the block takes
    // the new language.
    world.setLanguage(en);
    world.installer->held << "hub";
    // The failure is scripted together with the hold, so the job first stays in progress and then
    // fails at release().
    world.installer->failures["hub"] = std::make_exception_ptr(InstallFailed(2));
    world.publish({hub110});
    UpdateBlock* block = page->updateBlock();
    EXPECT_EQ(block->detailText()->text(), "20.1 MB · Hub will close and reopen");
    EXPECT_EQ(block->button()->label(), "Update");
    EXPECT_FALSE(block->progress()->isVisibleTo(block));

    block->button()->activate();
    // Confirms that the job is running under the hub's own progress before the widgets are
    // compared with it.
    ASSERT_TRUE(world.programs.selfProgress().value());
    EXPECT_TRUE(block->progress()->isVisibleTo(block));
    EXPECT_EQ(block->progress()->text(), "Downloading");
    EXPECT_TRUE(block->button()->busy());
    // 10517385 bytes is about 10.03 MB, shown as 10.0, and is half of the total to within one
    // byte, so the fraction is compared with a tolerance.
    world.installer->progressOf["hub"](10517385, 21034771);
    EXPECT_EQ(block->progress()->text(), "Downloading 10.0 of 20.1 MB");
    EXPECT_NEAR(block->progress()->fraction().value_or(0), 0.5, 0.001);

    world.installer->release("hub");
    // The block has no row to hold an error, so the failure must come up as a toast, and the block
    // must return to its idle look.
    ASSERT_TRUE(waitFor([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), "Installation failed (code 2)");
    EXPECT_TRUE(toastIsError());
    EXPECT_FALSE(block->progress()->isVisibleTo(block));
    EXPECT_FALSE(block->button()->busy());
}

TEST_F(AppsPage, OnThePhoneTheBlockButtonGoesUnderTheTextAndTheIconShrinks) {
    world.publish({hub110});
    UpdateBlock* block = page->updateBlock();
    // Maps a widget's rectangle into the block's coordinates, so that widgets with different
    // parents can be compared with each other.
    const auto at = [&](QWidget* w) { return QRect(w->mapTo(block, QPoint()), w->size()); };
    QCoreApplication::processEvents();
    EXPECT_GT(at(block->button()).left(), at(block->titleText()).right()) << "beside the text";
    // The same block is rearranged in place; the pointer taken before the resize must stay valid.
    setWidth(400);
    QCoreApplication::processEvents();
    EXPECT_GT(at(block->button()).top(), at(block->detailText()).bottom()) << "under the text";
    // 48 on the phone, against 56 in the wide arrangement.
    EXPECT_EQ(block->icon()->markSize(), 48);
}

// --- Live without flicker ----------------------------------------------------------------

// Counts the relayouts a widget asks for.
class LayoutRequests : public QObject {
public:
    // Qt posts a LayoutRequest to a widget whose layout has become invalid, so counting them at
    // the list and at the page content shows whether a change spread beyond one bar. Qt removes
    // the filter when this object is destroyed.
    explicit LayoutRequests(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest)
            ++count;
        // Returning false passes the event on, so the watched widget behaves as it would without
        // the counter.
        return false;
    }
};

TEST_F(AppsPage, ProgressTicksRepaintOneBarAndNotificationsKeepScrollExpandedRowsAndWidgets) {
    world.installer->setInstalled("notes", "1.0.0");
    world.installer->held << "vpn";
    std::vector<ProductSpec> products{{"vpn", "Orvik VPN", win2},       {"notes", "Orvik Notes", win2},
                                      {"mail", "Orvik Mail", win2},     {"id", "Orvik ID", win2},
                                      {"tweak", "Orvik Tweak", win2}};
    world.publish(products);
    // The height matters: the page must overflow by more than 100 pixels for the scroll position
    // checked below to exist.
    setWidth(1280, 420); // short enough to scroll
    row("notes")->setExpanded(true, false);
    QCoreApplication::processEvents();
    QScrollBar* scroll = page->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 100);
    scroll->setValue(100);
    // Kept as pointers, since the later comparisons are about the same widgets surviving, not
    // about equal contents.
    const QList<ProgramRow*> before = page->list()->rows();

    row("vpn")->action()->activate();
    // A total is needed to turn the indeterminate bar into one with a value. That change may alter
    // the layout, so it is made before the counting starts.
    world.installer->progressOf["vpn"](0, 1572864); // the first figures show the bar
    QTest::qWait(200);                               // the row settles into its job look
    // Installed after the row has settled, so the relayouts caused by starting the job are not
    // counted.
    LayoutRequests listRelayouts(page->list());
    LayoutRequests pageRelayouts(page->content());
    QElapsedTimer clock;
    clock.start();
    const int ticks = 60;
    for (int i = 1; i <= ticks; ++i) {
        // The last tick reports 60 * 26214 = 1572840 bytes, 24 short of the total. The text
        // already reads 1.5 of 1.5, and the bar is within the tolerance of full.
        world.installer->progressOf["vpn"](i * 26214, 1572864);
        // Layout requests and repaints are posted events. Running them on every tick makes the
        // counters see them and puts their cost into the measured time.
        QCoreApplication::processEvents();
    }
    const double msPerTick = double(clock.elapsed()) / ticks;
    EXPECT_EQ(listRelayouts.count, 0);
    EXPECT_EQ(pageRelayouts.count, 0);
    // An average over the 60 ticks, so one slow tick does not fail the test by itself.
    EXPECT_LT(msPerTick, 8.0);
    EXPECT_EQ(row("vpn")->progress()->text(), "Загрузка 1,5 из 1,5 МБ");
    EXPECT_NEAR(*row("vpn")->progress()->bar()->value(), 1.0, 0.001);
    EXPECT_EQ(scroll->value(), 100);

    // A job's end, a fresh catalog with the same programs and an unrelated notification:
    // the same row widgets, the open row still open, the list where it was.
    world.installer->release("vpn");
    ASSERT_TRUE(waitFor([&] { return !world.programs.anyBusy(); }));
    // The same programs in a new catalog object. The page has to match rows by product and update
    // them, not rebuild the list.
    world.publish(products);
    // Nothing about the hub has changed; the signal is sent to show that a needless notification
    // leaves the list alone.
    emit world.programs.selfProgress().changed();
    QCoreApplication::processEvents();
    // Compares pointers, so even a list rebuilt with identical texts would fail.
    EXPECT_EQ(page->list()->rows(), before);
    EXPECT_TRUE(row("notes")->expanded());
    EXPECT_TRUE(row("notes")->details()->isVisibleTo(row("notes")));
    EXPECT_EQ(scroll->value(), 100);

    // A program that leaves the catalog takes only its own row.
    products.erase(products.begin() + 2);
    world.publish(products);
    EXPECT_EQ(row("mail"), nullptr);
    // The third product, mail, was erased, so before[2] is left out and must not be used any more.
    // The others keep both their widgets and their order.
    EXPECT_EQ(page->list()->rows(), QList<ProgramRow*>({before[0], before[1], before[3], before[4]}));
    EXPECT_TRUE(row("notes")->expanded());
}

// --- Keyboard and assistive technology ----------------------------------------------------

TEST_F(AppsPage, RowsAndActionsAreReachedWithTabAndWorkWithSpaceAndEnter) {
    // The hold keeps the install at the end of the test running, so that its start can be checked
    // before it finishes.
    world.installer->held << "vpn";
    world.publish({{"vpn", "Orvik VPN", win2}, {"mail", "Orvik Mail", win2}});
    // Qt reports a focus widget only for the active window, so without this focusWidget() would be
    // null and the key presses would have no target.
    QApplication::setActiveWindow(page.get());
    page->checkAction()->setFocus(Qt::OtherFocusReason);
    // Forward from the page's last control wraps to the first row, then its action.
    QWidget* order[] = {row("vpn"), row("vpn")->action(), row("mail"), row("mail")->action()};
    row("vpn")->setFocus(Qt::TabFocusReason);
    // Starts at 1 because the first entry already has the focus; each Tab must land on the next
    // one.
    for (size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
    }
    row("mail")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row("mail"), Qt::Key_Space);
    EXPECT_TRUE(row("mail")->expanded());
    // Remove lives in the part that has just opened. Ending the animation first makes the Tab
    // checks run against the final layout.
    row("mail")->finishAnimation();
    QTest::keyClick(row("mail"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row("mail")->action());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // mail is not installed, so its Remove is hidden even in the open row, and the focus goes on
    // to the page's own action.
    EXPECT_EQ(QApplication::focusWidget(), page->checkAction()) << "a hidden Remove is skipped";
    // The key is sent straight to the row, which no longer has the focus, to check that Enter
    // closes what Space opened.
    QTest::keyClick(row("mail"), Qt::Key_Return);
    EXPECT_FALSE(row("mail")->expanded());

    QTest::keyClick(row("vpn")->action(), Qt::Key_Return); // "Install"
    EXPECT_TRUE(world.installer->calls.contains("install:vpn"));
    // The held job has to end before the fixture is destroyed.
    world.installer->release("vpn");
    ASSERT_TRUE(waitFor([&] { return !world.programs.anyBusy(); }));
}

TEST_P(AppsPageIn, EachRowIsOneAccessibleItemWithItsStatusAndProgressInWords) {
    world.installer->held << "vpn";
    // The Android-only product supplies a row without an action, while vpn supplies one with an
    // action and progress.
    world.publish({{"vpn", "Orvik VPN", win2}, {"id", "Orvik ID", std::nullopt, ReleaseSpec{"1.0.0"}}});
    ProgramRow* vpn = row("vpn");
    // A row without an action has no (hidden, nameless) button among its parts.
    QAccessibleInterface* androidOnly = QAccessible::queryAccessibleInterface(row("id"));
    QStringList parts;
    // Each child is written as role:name, so both checks below can search the same list and a
    // failure prints the whole of it.
    for (int i = 0; i < androidOnly->childCount(); ++i)
        parts << QString::number(int(androidOnly->child(i)->role())) + QLatin1Char(':') +
                     androidOnly->child(i)->text(QAccessible::Name);
    // Matches on the role alone, so a button would be found even if it had no name.
    EXPECT_EQ(parts.filter(QStringLiteral("%1:").arg(int(QAccessible::Button))), QStringList()) << parts.join(", ").toStdString();
    EXPECT_TRUE(parts.contains(QStringLiteral("%1:Orvik ID").arg(int(QAccessible::StaticText)))) << parts.join(", ").toStdString();
    // The same interface is queried again after each change below, so it has to read the row's
    // state live and not keep a copy.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(vpn);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), t("Orvik VPN, не установлена · 1,5 МБ", "Orvik VPN, not installed · 1.5 MB"));
    EXPECT_TRUE(item->state().expandable);
    EXPECT_FALSE(item->state().expanded);
    ASSERT_TRUE(item->actionInterface());
    item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The toggle may reach the row through the event loop, so the new state is waited for.
    ASSERT_TRUE(waitFor([&] { return vpn->expanded(); }));
    EXPECT_TRUE(item->state().expanded);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page->list())->role(), QAccessible::List);

    vpn->action()->activate();
    // 393216 of 1572864 bytes is a quarter, read out as 25 %. In megabytes it is 0.375, shown as
    // 0.4.
    world.installer->progressOf["vpn"](393216, 1572864);
    EXPECT_EQ(item->text(QAccessible::Name),
              t("Orvik VPN, Загрузка 0,4 из 1,5 МБ, 25 %", "Orvik VPN, Downloading 0.4 of 1.5 MB, 25 %"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(vpn->progress());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), t("Загрузка 0,4 из 1,5 МБ", "Downloading 0.4 of 1.5 MB"));
    ASSERT_TRUE(bar->valueInterface());
    // The value runs from 0 to 100 here, while progressFraction() and the bar widget use 0 to 1.
    EXPECT_EQ(bar->valueInterface()->currentValue().toDouble(), 25.0);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toDouble(), 100.0);
    // No parts below the bar, so a screen reader does not read its label a second time.
    EXPECT_EQ(bar->childCount(), 0);
    // The same button that said Install; its accessible name must follow the visible label.
    QAccessibleInterface* cancel = QAccessible::queryAccessibleInterface(vpn->action());
    EXPECT_EQ(cancel->role(), QAccessible::Button);
    EXPECT_EQ(cancel->text(QAccessible::Name), t("Отменить", "Cancel"));

    world.installer->release("vpn");
    ASSERT_TRUE(waitFor([&] { return !world.programs.anyBusy(); }));
}

// Covers every AppsPageIn test in the file, each once with the suffix ru and once with en.
INSTANTIATE_TEST_SUITE_P(Apps, AppsPageIn, ::testing::Values(ru, en),
                         [](const auto& info) { return info.param.toStdString(); });

// --- The texts as pure functions -------------------------------------------------------------

TEST(AppsTexts, SizesAndProgressLinesInBothLanguages) {
    test::TempDataDir dir;
    struct Case {
        qint64 bytes;
        const char* ru;
        const char* en;
    };
    // A megabyte is 1048576 bytes here, with one decimal in the separator of the language. 40000
    // bytes is 0.04 MB and rounds to 0.0. 3221225472 bytes stays at 3072.0 MB: there is no switch
    // to a larger unit and no grouping of digits.
    for (const Case c : {Case{1572864, "1,5 МБ", "1.5 MB"}, Case{40000, "0,0 МБ", "0.0 MB"}, Case{0, "0,0 МБ", "0.0 MB"},
                         Case{3221225472, "3072,0 МБ", "3072.0 MB"}}) {
        AppSettings::instance().setLocale(ru);
        EXPECT_EQ(formatSize(c.bytes), QString::fromUtf8(c.ru));
        AppSettings::instance().setLocale(en);
        EXPECT_EQ(formatSize(c.bytes), QString::fromUtf8(c.en));
    }

    struct Step {
        RowState state;
        const char* ru;
        const char* en;
        std::optional<double> fraction;
    };
    // 524288 of 1048576 bytes: half a megabyte of one, and a fraction of exactly 0.5.
    const RowState downloading{.phase = RowPhase::downloading, .received = 524288, .total = 1048576,
                               .step = InstallStep::download};
    // No step is set, so the text has to come from the removing flag; without it this phase would
    // read as an install.
    RowState removing{.phase = RowPhase::installing, .removing = true};
    RowState prepare{.phase = RowPhase::installing, .step = InstallStep::prepare};
    // Copied from the download with its byte counts still filled in. The fraction must be empty
    // all the same, so it depends on the phase and not just on having a total.
    RowState verify = downloading;
    verify.phase = RowPhase::installing;
    verify.step = InstallStep::verify;
    RowState install = verify;
    install.step = InstallStep::install;
    RowState done = verify;
    done.step = InstallStep::done;
    // A total of 0 means the size is not known. The text then leaves the figures out, and the
    // fraction is empty instead of a division by zero.
    RowState noStep{.phase = RowPhase::downloading, .received = 5, .total = 0};
    for (const Step& s : {Step{downloading, "Загрузка 0,5 из 1,0 МБ", "Downloading 0.5 of 1.0 MB", 0.5},
                          Step{noStep, "Загрузка", "Downloading", std::nullopt},
                          Step{prepare, "Подготовка Wine (первый раз)", "Preparing Wine (first time)", std::nullopt},
                          Step{verify, "Проверка подписи", "Checking the signature", std::nullopt},
                          Step{install, "Установка", "Installing", std::nullopt},
                          Step{done, "Готово", "Done", std::nullopt},
                          Step{removing, "Удаление", "Removing", std::nullopt}}) {
        AppSettings::instance().setLocale(ru);
        EXPECT_EQ(progressStepText(s.state), QString::fromUtf8(s.ru));
        AppSettings::instance().setLocale(en);
        EXPECT_EQ(progressStepText(s.state), QString::fromUtf8(s.en));
        // The fraction does not depend on the language, so one check per state is enough.
        EXPECT_EQ(progressFraction(s.state), s.fraction) << s.en;
    }
    // The settings are one instance for the whole process, so the language is put back for
    // whatever test runs next.
    AppSettings::instance().setLocale(ru);
}

} // namespace
