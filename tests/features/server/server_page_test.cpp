/*
 * Drives the real ServerPage and ServerController against a scripted admin API and checks what the
 * owner would see: texts, visibility, enabled buttons, dialogs and toasts. A test puts replies
 * into the fake API, opens or reloads the page, then lets the event loop run until the controller
 * or the page reports that it is done, because loads and actions are coroutines. Replies must
 * therefore be in place before the load or click that uses them. Expected texts are Russian unless
 * the test switches the locale, and times are shown at a fixed UTC+3.
 */
#include "core/admin/admin_failure.h"
#include "core/l10n/app_settings.h"
#include "core/theme/palette.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dialog.h"
#include "core/ui/ov_format.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_notice.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_toast.h"
#include "features/server/server_page.h"
#include "tests/support/temp_data_dir.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// One scripted answer: a value or an error, after an optional delay. The order of the fields
// matters, since tests fill them by position, as in {figures(), nullptr, 80ms}. Without an error a
// value is required.
template <typename T>
struct Reply {
    std::optional<T> value;
    std::exception_ptr error;
    std::chrono::milliseconds delay{0};
};

// Takes the reply by value, so the coroutine keeps its own copy and a test may script the next
// reply while this one is still waiting. With no delay it does not suspend, and the task is
// finished when the call returns.
template <typename T>
QCoro::Task<T> deliver(Reply<T> r) {
    if (r.delay.count() > 0) {
        auto sleeping = QCoro::sleepFor(r.delay);
        co_await std::move(sleeping);
    }
    // The error is checked first, so it wins over a value; this also keeps an empty value from
    // being dereferenced in replies that carry an error.
    if (r.error)
        std::rethrow_exception(r.error);
    co_return *r.value;
}

// The defaults give the derived texts checked below: 950.5 / 150 is 6.33, so six IP changes; 30
// hours is 1 day 6 hours; one of three units is running.
ServerInfo figures(std::optional<double> balance = 950.5, std::int64_t price = 150) {
    ServerInfo s;
    s.ip = "203.0.113.7";
    s.uptime = std::chrono::hours(30);
    s.cpuPct = 12.5;
    s.memPct = 40;
    s.diskPct = 61;
    s.balanceRub = balance;
    s.ipChangePriceRub = price;
    s.units = {UnitState{"xray", {"Туннель", "Tunnel"}, UnitRun::running},
               UnitState{"mail", {"Почта", "Mail"}, UnitRun::failed},
               UnitState{"notes", {"Заметки", "Notes"}, UnitRun::slow}};
    return s;
}

QList<LogLine> journal(int n) {
    QList<LogLine> lines;
    for (int i = 0; i < n; ++i)
        lines << LogLine{QDateTime::fromString("2026-12-21T09:05:00Z", Qt::ISODate).addSecs(60 * i),
                         i == 0 ? "error" : (i == 1 ? "warn" : "info"), QStringLiteral("line %1").arg(i)};
    return lines;
}

// Requests are noted at the call, before any delay, so a test can see one while its answer is
// pending. Server figures and journal have separate replies and can fail apart; the three actions
// share one reply.
class FakeAdminApi : public AdminApi {
public:
    Reply<ServerInfo> serverReply{figures()};
    Reply<QList<LogLine>> logReply{journal(3)};
    Reply<ActionResult> actionReply{ActionResult{true, LocalText{"Готово", "Done"}}};
    int serverCalls = 0;
    QStringList actions;

    QCoro::Task<ServerInfo> server() override { ++serverCalls; return deliver(serverReply); }
    QCoro::Task<QList<LogLine>> log() override { return deliver(logReply); }
    QCoro::Task<ActionResult> restart(QString unit) override { actions << "restart:" + unit; return deliver(actionReply); }
    QCoro::Task<ActionResult> changeIp(std::int64_t amount) override {
        // The amount is part of the entry, so a test can compare the sum sent with the price shown
        // in the dialogs.
        actions << "change-ip:" + QString::number(amount);
        return deliver(actionReply);
    }
    QCoro::Task<ActionResult> rknCheck() override { actions << "rkn-check"; return deliver(actionReply); }
    QCoro::Task<OwnerAuth> signIn(QString) override { return deliver(Reply<OwnerAuth>{OwnerAuth{}}); }
    QCoro::Task<> signOut() override { co_return; }
};

// Checks first and then runs the event loop for 5 ms at a time, so a condition that already holds
// returns at once. Gives up with false after ms milliseconds, which the callers turn into a test
// failure.
bool waitUntil(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Owns the window, the fake API and the page under test. The helpers look widgets up by object
// name below the page, while dialogs and toasts are looked up from the window.
class ServerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone is a global hook, so the old one is kept and put back in TearDown; otherwise
        // later tests in the same process would format times at UTC+3.
        savedZone = OvFormat::zone;
        OvFormat::zone = [] { return QTimeZone(3 * 3600); };
        window.resize(1280, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The host belongs to the window and not to the page, so toast() can still be asked after
        // a test has deleted the page.
        OvToastHost::install(&window);
    }
    void TearDown() override { OvFormat::zone = savedZone; }

    // Shows the page in the window and waits for its first load.
    ServerPage* open(bool waitLoaded = true) {
        page = new ServerPage(std::make_unique<ServerController>(api), &window);
        window.layout()->addWidget(page);
        window.show();
        if (waitLoaded) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a function that returns one.
            EXPECT_TRUE(waitUntil([this] { return !page->pageBusy(); }));
        }
        return page;
    }
    // Searches the whole tree below the page and gives nullptr when nothing matches, which tests
    // use to show that a row is gone. The page must exist.
    template <typename T = QWidget>
    T* find(const QString& name) const { return page->findChild<T*>(name); }
    // Includes hidden texts; tests that care filter them with isVisibleTo.
    QList<OvText*> texts(const QString& parentName) const {
        return find(parentName)->findChildren<OvText*>();
    }
    OvButton* restartOf(const QString& unit) const { return find("serverUnit:" + unit)->findChild<OvButton*>(); }
    OvDialog* dialog() const {
        for (OvDialog* d : window.findChildren<OvDialog*>())
            if (!d->isClosing())
                return d;
        return nullptr;
    }
    // Waits for the open dialog and answers it.
    QString answer(bool yes) {
        EXPECT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
        OvDialog* d = dialog();
        // The failed wait is already recorded above; returning an empty text lets the test go on
        // without a null dereference.
        if (!d)
            return {};
        // Read before the button is pressed, since the answer starts closing the dialog. The
        // result is "title | message | accept label", with the accept label even when the answer
        // is no.
        const QString text = d->findChild<OvText*>("confirmTitle")->text() + " | " +
                             d->findChild<OvText*>("confirmMessage")->text() + " | " +
                             d->findChild<OvButton*>("confirmOk")->label();
        d->findChild<OvButton*>(yes ? "confirmOk" : "confirmCancel")->activate();
        return text;
    }
    QString toast() const {
        OvToast* t = OvToastHost::of(&window)->current();
        // No toast and an empty message look the same to callers, so they wait for a text that is
        // not empty.
        return t ? t->message() : QString();
    }

    // Members are destroyed in reverse order: the window goes first and takes the page and its
    // controller with it, while api and the data directory still exist. Keep window below api.
    test::TempDataDir data; // Russian
    FakeAdminApi api;
    QWidget window;
    ServerPage* page = nullptr;
    std::function<QTimeZone()> savedZone;
};

TEST_F(ServerPageTest, ShowsTheFiguresUnitsActionsAndJournal) {
    // Holds the first load open long enough to see the loading state; without a delay the reply is
    // ready at once.
    api.serverReply.delay = 50ms;
    open(false);
    EXPECT_TRUE(page->pageBusy());
    EXPECT_TRUE(find<OvLoading>("serverLoading")->isVisible());
    EXPECT_FALSE(find("serverMain")->isVisible());
    ASSERT_TRUE(waitUntil([this] { return !page->pageBusy(); }));
    EXPECT_FALSE(find<OvLoading>("serverLoading")->isVisible());
    EXPECT_TRUE(find("serverMain")->isVisible());

    EXPECT_EQ(page->titleText()->text(), "Сервер");
    EXPECT_EQ(page->subtitleText()->text(),
              "Этот раздел видите только вы. Каждое действие попадает в журнал и в Telegram.");
    QStringList figureTexts;
    for (OvText* t : texts("serverFigures"))
        figureTexts << t->text();
    // Texts derived from figures(): 950.5 / 150 rounds down to 6 changes, 30 hours becomes 1 day 6
    // hours, and 12.5 % is shown as 13. The slow unit does not count as working, so 1 of 3.
    EXPECT_TRUE(figureTexts.contains("203.0.113.7"));
    EXPECT_TRUE(figureTexts.contains("950,50 ₽"));
    EXPECT_TRUE(figureTexts.contains("хватит на 6 смен IP"));
    EXPECT_TRUE(figureTexts.contains("1 д 6 ч"));
    EXPECT_TRUE(figureTexts.contains("работают 1 из 3 служб"));
    EXPECT_TRUE(figureTexts.contains("ЦП 13 %"));

    // Units in the order received, each with its state words.
    QTest::qWait(20); // rows made after the page was shown appear with the next event loop turn
    QStringList unitTexts;
    for (OvText* t : texts("serverServices"))
        if (t->isVisibleTo(page))
            unitTexts << t->text();
    // The running unit shows its name alone; the others add state words, whose two leading spaces
    // are part of the text.
    EXPECT_EQ(unitTexts, (QStringList{"Службы", "Туннель", "Почта", "  не работает", "Заметки", "  медленно"}));
    EXPECT_EQ(restartOf("xray")->label(), "Перезапустить");
    EXPECT_TRUE(restartOf("xray")->enabled());

    QStringList actionTexts;
    for (OvText* t : texts("serverActions"))
        actionTexts << t->text();
    EXPECT_EQ(actionTexts, (QStringList{"Сменить IP", "150 ₽ с баланса, спросим подтверждение",
                                        "Проверить доступность из РФ", "проверка блокировок прямо сейчас"}));
    EXPECT_EQ(find<OvButton>("serverChangeIp")->label(), "Сменить");
    EXPECT_EQ(find<OvButton>("serverChangeIp")->kind(), OvButtonKind::primary);
    EXPECT_EQ(find<OvButton>("serverRknCheck")->label(), "Проверить");

    // Journal lines at local time (UTC+3 here), coloured by level.
    const auto rows = find("serverJournal")->findChildren<QWidget*>("serverJournalLine");
    // ASSERT, because the rows are indexed right below.
    ASSERT_EQ(rows.size(), 3);
    const auto first = rows[0]->findChildren<OvText*>();
    // In a journal row text 0 is the time and text 1 the message. 09:05 UTC plus three hours is
    // 12:05.
    EXPECT_EQ(first[0]->text(), "12:05");
    EXPECT_EQ(first[1]->text(), "line 0");
    EXPECT_EQ(first[1]->color(), OvColor::c(OvColor::error));
    EXPECT_EQ(rows[1]->findChildren<OvText*>()[1]->color(), OvColor::c(OvColor::secondary));
    EXPECT_EQ(rows[2]->findChildren<OvText*>()[1]->color(), OvColor::c(OvColor::textMuted));
}

TEST_F(ServerPageTest, ReloadsSyncTheWidgetsInPlace) {
    open();
    // These pointers are compared after the reload: the same address means the widget was updated
    // and not rebuilt.
    QWidget* tunnel = find("serverUnit:xray");
    QWidget* mail = find("serverUnit:mail");
    QWidget* figureBox = find("serverFigure0");
    QWidget* firstLine = find("serverJournal")->findChildren<QWidget*>("serverJournalLine").value(0);

    ServerInfo next = figures();
    next.ip = "198.51.100.9";
    // Changes three things at once: mail is gone, the order is reversed, and both remaining units
    // have a new state.
    next.units = {UnitState{"notes", {"Заметки", "Notes"}, UnitRun::running},
                  UnitState{"xray", {"Туннель", "Tunnel"}, UnitRun::inactive}};
    api.serverReply = {next};
    api.logReply = {journal(40)};
    page->controller().load();
    ASSERT_TRUE(waitUntil([this] { return !page->controller().loading(); }));

    EXPECT_EQ(find("serverUnit:xray"), tunnel) << "the same row, updated";
    EXPECT_EQ(find("serverUnit:mail"), nullptr) << "a unit that went is removed";
    // The mail row has been removed by now, so the old pointer is compared but not followed. It
    // shows that the row was there before the reload.
    EXPECT_NE(mail, nullptr);
    EXPECT_EQ(find("serverFigure0"), figureBox);
    EXPECT_EQ(find("serverJournal")->findChildren<QWidget*>("serverJournalLine").value(0), firstLine);
    EXPECT_TRUE(figureBox->findChildren<OvText*>()[1]->text() == "198.51.100.9");
    EXPECT_EQ(tunnel->findChildren<OvText*>()[1]->text(), "  остановлена");
    // Order as received: notes before xray now.
    QTest::qWait(20);
    EXPECT_LT(find("serverUnit:notes")->y(), tunnel->y());
    // The reply held 40 lines; the number of rows must match the page's own limit.
    EXPECT_EQ(find("serverJournal")->findChildren<QWidget*>("serverJournalLine").size(), ServerPage::journalShown);

    // An empty journal says so.
    api.logReply = {QList<LogLine>{}};
    page->controller().load();
    ASSERT_TRUE(waitUntil([this] { return !page->controller().loading(); }));
    EXPECT_TRUE(find("serverJournal")->findChildren<QWidget*>("serverJournalLine").isEmpty());
    bool empty = false;
    // The text has to be visible and not merely present, since a hidden label would also be found.
    for (OvText* t : texts("serverJournal"))
        empty = empty || (t->text() == "Записей пока нет." && t->isVisibleTo(page));
    EXPECT_TRUE(empty);
}

TEST_F(ServerPageTest, AFailedLoadShowsTheNoticeAboveWhatWasLoadedAndRetryReloads) {
    // First load fails: the notice stands alone.
    api.serverReply = {std::nullopt, std::make_exception_ptr(AdminFailure(AdminError::network))};
    open();
    auto* notice = find<OvNotice>("serverNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->findChild<OvText*>("noticeMessage")->text(), "Нет связи с сервером состояния.");
    EXPECT_FALSE(find<OvLoading>("serverLoading")->isVisible());
    EXPECT_FALSE(find("serverMain")->isVisible());
    auto* retry = find<OvButton>("serverRetry");
    EXPECT_EQ(retry->label(), "Повторить");
    EXPECT_EQ(retry->kind(), OvButtonKind::ghost);
    EXPECT_TRUE(retry->compact());

    // Retry: disabled while loading, then the figures; the notice goes.
    api.serverReply = {figures(), nullptr, 80ms};
    // Compared with the count before the click, as the first load has already called server(). The
    // call happens within activate(), so no wait is needed before the check.
    const int calls = api.serverCalls;
    retry->activate();
    EXPECT_EQ(api.serverCalls, calls + 1);
    EXPECT_FALSE(retry->enabled()) << "no retry while a load runs";
    ASSERT_TRUE(waitUntil([this] { return !page->controller().loading(); }));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(find("serverMain")->isVisible());

    // A later failure: the notice above the old figures, no loading indicator.
    api.logReply = {std::nullopt, std::make_exception_ptr(AdminFailure(AdminError::server))};
    page->controller().load();
    ASSERT_TRUE(waitUntil([this] { return !page->controller().loading(); }));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(find<OvNotice>("serverNotice"), notice) << "the same notice, new text";
    EXPECT_EQ(notice->findChild<OvText*>("noticeMessage")->text(), "Сервер ответил ошибкой.");
    EXPECT_TRUE(find("serverMain")->isVisible());
    // Both positions are mapped to the page, because y() is relative to a widget's own parent and
    // the two may not share one.
    EXPECT_LT(notice->mapTo(page, QPoint()).y(), find("serverMain")->mapTo(page, QPoint()).y());
    EXPECT_FALSE(find<OvLoading>("serverLoading")->isVisible());
}

TEST_F(ServerPageTest, ARestartAsksThenRunsAloneAndReports) {
    open();
    // Declined: no request.
    restartOf("mail")->activate();
    EXPECT_EQ(answer(false), "Перезапустить службу? | Служба «Почта» ненадолго остановится. | Перезапустить");
    // Lets the event loop run, so a request sent by mistake after the refusal would show up before
    // the check.
    QTest::qWait(20);
    EXPECT_TRUE(api.actions.isEmpty());

    // Accepted: while it runs only its button shows the busy label; every action is off.
    api.actionReply.delay = 200ms;
    restartOf("mail")->activate();
    answer(true);
    ASSERT_TRUE(waitUntil([this] { return page->controller().busy().has_value(); }));
    EXPECT_EQ(restartOf("mail")->label(), "Перезапуск");
    EXPECT_TRUE(restartOf("mail")->busy());
    EXPECT_EQ(restartOf("xray")->label(), "Перезапустить");
    EXPECT_FALSE(restartOf("xray")->enabled());
    EXPECT_FALSE(restartOf("notes")->enabled());
    EXPECT_FALSE(find<OvButton>("serverChangeIp")->enabled());
    EXPECT_FALSE(find<OvButton>("serverRknCheck")->enabled());
    ASSERT_TRUE(waitUntil([this] { return !toast().isEmpty(); }));
    EXPECT_EQ(api.actions, QStringList{"restart:mail"});
    EXPECT_EQ(toast(), "Готово");
    EXPECT_FALSE(OvToastHost::of(&window)->current()->isError());
    EXPECT_TRUE(restartOf("xray")->enabled());

    // English texts of the dialog and a failed outcome as an error toast.
    AppSettings::instance().setLocale("en");
    // Replaces the whole reply, so the 200 ms delay set above is gone too.
    api.actionReply = {std::nullopt, std::make_exception_ptr(AdminFailure(AdminError::actionFailed, QString("unit busy")))};
    restartOf("xray")->activate();
    EXPECT_EQ(answer(true), "Restart the service? | The service \"Tunnel\" will stop briefly. | Restart");
    // Waits for this very text, because the toast of the first restart may still be showing and a
    // check for any toast would pass too early.
    ASSERT_TRUE(waitUntil([this] { return toast() == "unit busy"; }));
    EXPECT_TRUE(OvToastHost::of(&window)->current()->isError());
}

TEST_F(ServerPageTest, TheIpChangeGoesThroughTheBalanceAndBothConfirmations) {
    // Too little on the balance: a toast and no dialog.
    api.serverReply = {figures(35, 150)};
    open();
    find<OvButton>("serverChangeIp")->activate();
    ASSERT_TRUE(waitUntil([this] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), "На балансе play2go не хватает средств: 35 ₽ из 150 ₽.");
    EXPECT_TRUE(OvToastHost::of(&window)->current()->isError());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(api.actions.isEmpty());

    // A price other than the default 150, so the dialogs and the request can be seen to use the
    // loaded figure.
    api.serverReply = {figures(950.5, 300)};
    page->controller().load();
    ASSERT_TRUE(waitUntil([this] { return !page->controller().loading(); }));
    // Removes the balance toast, so the later checks for an empty or a new toast are not met by
    // the old one.
    OvToastHost::of(&window)->dismiss();

    // First dialog declined.
    find<OvButton>("serverChangeIp")->activate();
    EXPECT_EQ(answer(false), "Сменить IP сервера? | Смена IP стоит 300 ₽. Баланс: 950,50 ₽. Сервис ненадолго станет "
                             "недоступен. | Продолжить");
    QTest::qWait(20);
    EXPECT_EQ(dialog(), nullptr) << "no second dialog";
    EXPECT_TRUE(api.actions.isEmpty());

    // Second declined; it is the danger one.
    find<OvButton>("serverChangeIp")->activate();
    answer(true);
    // answer() has just accepted the first dialog, which dialog() skips while it closes, so the
    // one found here is the second.
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->findChild<OvButton*>("confirmOk")->kind(), OvButtonKind::danger);
    EXPECT_EQ(answer(false), "Списать деньги? | С баланса play2go будет списано 300 ₽. Отменить списание нельзя. | Да, "
                             "списать 300 ₽");
    QTest::qWait(20);
    EXPECT_TRUE(api.actions.isEmpty());
    EXPECT_TRUE(toast().isEmpty());

    // Both accepted: the request with the price seen, busy meanwhile, then the outcome.
    api.actionReply = {ActionResult{true, LocalText{"Новый IP: 198.51.100.77", "New IP: 198.51.100.77"}}, nullptr, 150ms};
    find<OvButton>("serverChangeIp")->activate();
    // Two calls for two dialogs: each waits for one that is not closing, reads it and accepts it.
    answer(true);
    answer(true);
    ASSERT_TRUE(waitUntil([this] { return page->controller().busy().has_value(); }));
    EXPECT_TRUE(find<OvButton>("serverChangeIp")->busy());
    EXPECT_FALSE(find<OvButton>("serverRknCheck")->enabled());
    ASSERT_TRUE(waitUntil([this] { return !toast().isEmpty(); }));
    EXPECT_EQ(api.actions, QStringList{"change-ip:300"});
    EXPECT_EQ(toast(), "Новый IP: 198.51.100.77");
}

TEST_F(ServerPageTest, AnUnknownBalanceStillLetsTheOwnerContinue) {
    // With no balance there is nothing to compare with the price, so both dialogs must still come
    // and the first one names the balance as unknown.
    api.serverReply = {figures(std::nullopt, 150)};
    AppSettings::instance().setLocale("en");
    open();
    find<OvButton>("serverChangeIp")->activate();
    EXPECT_EQ(answer(true), "Change the server IP? | Changing the IP costs 150 RUB. Balance: unknown. The service will be "
                            "briefly unavailable. | Continue");
    EXPECT_EQ(answer(true), "Charge the account? | 150 RUB will be charged from the play2go balance. This cannot be "
                            "undone. | Yes, charge 150 RUB");
    ASSERT_TRUE(waitUntil([this] { return !toast().isEmpty(); }));
    EXPECT_EQ(api.actions, QStringList{"change-ip:150"});
    EXPECT_EQ(toast(), "Done");
}

TEST_F(ServerPageTest, TheControllerLivesOnlyAsLongAsThePage) {
    open();
    EXPECT_FALSE(page->controller().disposed());
    // A check in flight when the page goes: no toast afterwards, no more reloads.
    api.actionReply.delay = 150ms;
    find<OvButton>("serverRknCheck")->activate();
    ASSERT_TRUE(waitUntil([this] { return page->controller().busy().has_value(); }));
    // A QPointer becomes null when its object is deleted, so the check below does not touch freed
    // memory.
    QPointer<ServerController> controller = &page->controller();
    delete page;
    page = nullptr;
    // Longer than the 150 ms reply, so the answer arrives after the page has gone and a late toast
    // would have time to appear.
    QTest::qWait(300);
    EXPECT_TRUE(controller.isNull()) << "disposed and freed";
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_EQ(api.actions, QStringList{"rkn-check"});
}

TEST_F(ServerPageTest, ThePhoneLayoutStacksActionsJournalAndServices) {
    open();
    QWidget* side = find("serverSide");
    QWidget* services = find("serverServices");
    QTest::qWait(10);
    // At 1280 wide the side column has a fixed width of 360 and stands to the right of the
    // services, with their tops level.
    EXPECT_EQ(side->width(), 360);
    EXPECT_GT(side->x(), services->x());
    EXPECT_EQ(side->y(), services->y());

    // The same widgets are checked after the resize, so the page has to move them and not build
    // new ones for the narrow layout.
    window.resize(400, 800);
    QTest::qWait(20);
    EXPECT_LT(side->y(), services->y()) << "actions and journal above the services";
    EXPECT_EQ(side->x(), services->x());
    // Text 1 of a figure box is the figure itself, which takes a phone text role at this width.
    EXPECT_EQ(find("serverFigure0")->findChildren<OvText*>()[1]->role(), TextRole::figurePhone);
}

} // namespace
