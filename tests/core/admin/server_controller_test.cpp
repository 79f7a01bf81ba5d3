/*
 * Drives ServerController against a scripted admin API and checks what it shows after loads, timer
 * ticks and actions. Each scripted reply holds a value or an error and a delay, so a test decides
 * which request ends first and what happens while another is open. The controller calls the fake,
 * which counts or records the request, and the tests read the controller's state, its changed
 * signal and the awaited outcome. Several tests dispose of or destroy the controller while a
 * request is running.
 */
#include "core/admin/admin_failure.h"
#include "core/admin/server_controller.h"
#include "core/l10n/app_settings.h"
#include "core/system/errors.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <new>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

template <typename T>
struct Reply {
    // One of value and error must be set: deliver() throws the error if there is one and otherwise
    // dereferences value.
    std::optional<T> value;
    std::exception_ptr error;
    std::chrono::milliseconds delay{0};
};

// Takes the reply by value, so the coroutine keeps its own copy. A test may change the fake's
// reply while a request sleeps, and that request still ends as it was started. With a zero delay
// nothing suspends and the answer is ready at once.
template <typename T>
QCoro::Task<T> deliver(Reply<T> r) {
    if (r.delay.count() > 0) {
        auto sleeping = QCoro::sleepFor(r.delay);
        co_await std::move(sleeping);
    }
    if (r.error)
        std::rethrow_exception(r.error);
    co_return *r.value;
}

template <typename E>
std::exception_ptr fail(E e) { return std::make_exception_ptr(e); }

ServerInfo info(std::int64_t price) {
    ServerInfo s;
    s.ip = "203.0.113.7";
    s.ipChangePriceRub = price;
    return s;
}

ActionResult result(bool ok) { return {ok, LocalText{"Готово", "Done"}}; }

// A reply is read when its call is made, so tests can swap replies between calls. Counting and
// recording come before any waiting, so a test can see right after a call that the request went
// out.
class FakeAdminApi : public AdminApi {
public:
    Reply<ServerInfo> serverReply{info(150)};
    Reply<QList<LogLine>> logReply{QList<LogLine>{LogLine{QDateTime::currentDateTimeUtc(), "info", "up"}}};
    Reply<ActionResult> actionReply{result(true)};
    int serverCalls = 0;
    int logCalls = 0;
    QStringList actions;
    std::function<void()> onServer; // runs inside server(), as the session's end would

    QCoro::Task<ServerInfo> server() override {
        ++serverCalls;
        if (onServer)
            onServer();
        return deliver(serverReply);
    }
    QCoro::Task<QList<LogLine>> log() override { ++logCalls; return deliver(logReply); }
    QCoro::Task<ActionResult> restart(QString unit) override { actions << "restart:" + unit; return deliver(actionReply); }
    QCoro::Task<ActionResult> changeIp(std::int64_t amount) override {
        actions << "change-ip:" + QString::number(amount);
        return deliver(actionReply);
    }
    QCoro::Task<ActionResult> rknCheck() override { actions << "rkn-check"; return deliver(actionReply); }
    QCoro::Task<OwnerAuth> signIn(QString) override { return deliver(Reply<OwnerAuth>{OwnerAuth{}}); }
    QCoro::Task<> signOut() override { co_return; }
};

QCoro::Task<bool> answer(bool yes) { co_return yes; }
QCoro::Task<bool> slowYes() {
    auto sleeping = QCoro::sleepFor(100ms);
    co_await std::move(sleeping);
    co_return true;
}
// Replaces the controller's figures while a confirmation is open, then confirms. The pointer is a
// parameter, so it stays in the coroutine's own frame.
QCoro::Task<bool> reloadThenYes(ServerController* c) {
    auto loading = c->load();
    co_await std::move(loading);
    co_return true;
}

class ServerControllerTest : public ::testing::Test {
protected:
    test::TempDataDir data; // settings back at their defaults (Russian)
    FakeAdminApi api;
    // Declared after api, so it is built from a live api and destroyed before it.
    ServerController controller{api};
};

TEST_F(ServerControllerTest, ALoadTakesBothOrNeither) {
    QSignalSpy spy(&controller, &ServerController::changed);
    test::await(controller.load());
    EXPECT_EQ(spy.count(), 2); // loading, loaded
    ASSERT_TRUE(controller.server());
    EXPECT_EQ(controller.log().size(), 1);
    EXPECT_FALSE(controller.error());
    EXPECT_FALSE(controller.loading());

    // The journal fails with 500 while the figures arrive: the old figures stay.
    api.serverReply = {info(999)};
    api.logReply = {std::nullopt, fail(AdminFailure(AdminError::server))};
    test::await(controller.load());
    EXPECT_EQ(controller.error(), QString("Сервер ответил ошибкой."));
    EXPECT_EQ(controller.server()->ipChangePriceRub, 150);
    EXPECT_EQ(controller.log().size(), 1);

    // A success clears the error.
    api.logReply = {QList<LogLine>{}};
    test::await(controller.load());
    EXPECT_FALSE(controller.error());
    // The failed load had also received 999 and dropped it; it is taken now because both requests
    // succeeded.
    EXPECT_EQ(controller.server()->ipChangePriceRub, 999);
}

TEST_F(ServerControllerTest, TheFirstFailureInTimeGivesTheText) {
    struct Case { const char* name; Reply<ServerInfo> server; Reply<QList<LogLine>> log; QString text; };
    // The delays set the order. In the first row the journal fails after 5 ms and the figures
    // after 80 ms, so the network text wins; the second row swaps the delays. An answer that does
    // not fit the model gets a general text, not the exception's own.
    const Case cases[] = {
        {"journal fails first", {std::nullopt, fail(AdminFailure(AdminError::notOwner)), 80ms},
         {std::nullopt, fail(AdminFailure(AdminError::network)), 5ms}, "Нет связи с сервером состояния."},
        {"figures fail first", {std::nullopt, fail(AdminFailure(AdminError::notOwner)), 5ms},
         {std::nullopt, fail(AdminFailure(AdminError::network)), 80ms}, "Этот аккаунт не владелец."},
        {"answer off the model", {std::nullopt, fail(FormatError("Нет поля ip"))}, {QList<LogLine>{}},
         "Не удалось получить данные сервера."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.serverReply = c.server;
        api.logReply = c.log;
        test::await(controller.load());
        EXPECT_EQ(controller.error(), c.text);
        EXPECT_FALSE(controller.server()) << "nothing on the first load";
    }
}

TEST_F(ServerControllerTest, TicksDuringASlowLoadAreSkippedAndStopEndsThem) {
    controller.refreshInterval = 40ms;
    api.serverReply.delay = 300ms;
    controller.start();
    // Six 40 ms intervals fit into this wait, but the first load needs 300 ms, so the count must
    // stay at one.
    QTest::qWait(250);
    EXPECT_EQ(api.serverCalls, 1);
    EXPECT_TRUE(controller.loading());
    // The load in flight keeps its 300 ms, because deliver() holds a copy of the reply. The new
    // delay applies from the next request.
    api.serverReply.delay = 0ms;
    QTest::qWait(200);
    EXPECT_GE(api.serverCalls, 2);
    controller.stop();
    // Lets a load begun just before stop() settle before the count is taken. The next wait then
    // spans more than three intervals.
    QTest::qWait(60);
    const int calls = api.serverCalls;
    QTest::qWait(150);
    EXPECT_EQ(api.serverCalls, calls);
}

TEST_F(ServerControllerTest, ActionsNeverOverlapAndReloadBeforeTheOutcome) {
    test::await(controller.load());
    api.actionReply.delay = 100ms;
    // The task starts running at the call, not at the await, so busy() is already set on the next
    // line.
    auto check = controller.rknCheck();
    EXPECT_EQ(controller.busy(), QString("rkn-check"));
    bool asked = false;
    const auto refused = test::await(controller.restart("xray", [&asked] { asked = true; return answer(true); }));
    EXPECT_EQ(refused, std::nullopt);
    EXPECT_FALSE(asked) << "no dialog while another action runs";

    const int loadsBefore = api.serverCalls;
    const auto outcome = test::await(std::move(check));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->ok);
    EXPECT_EQ(outcome->text, "Готово");
    EXPECT_EQ(api.serverCalls, loadsBefore + 1) << "the outcome comes after the reload";
    EXPECT_FALSE(controller.busy());
    EXPECT_EQ(api.actions, QStringList{"rkn-check"});

    // A confirmation still open when another action starts gives none.
    api.actionReply.delay = 0ms;
    // An open dialog does not make the controller busy, so rknCheck() can start. The yes comes
    // after 100 ms while the check takes 200 ms, so restart() has to look again after the answer
    // and give up without sending anything.
    auto restart = controller.restart("xray", &slowYes);
    api.actionReply.delay = 200ms;
    auto check2 = controller.rknCheck();
    EXPECT_EQ(test::await(std::move(restart)), std::nullopt);
    EXPECT_TRUE(test::await(std::move(check2)));
    EXPECT_EQ(api.actions, (QStringList{"rkn-check", "rkn-check"}));
}

// An answer with ok false is still an outcome with its own message. Thrown failures become
// outcomes with ok false as well: AdminFailure brings its text, and FormatError gets a general one
// in the current language.
TEST_F(ServerControllerTest, OutcomesFromResultsAndFailures) {
    struct Case { const char* name; Reply<ActionResult> reply; bool en; bool ok; QString text; };
    const Case cases[] = {
        {"english message", {ActionResult{true, LocalText{"Новый IP", "New IP"}}}, true, true, "New IP"},
        {"not ok", {result(false)}, false, false, "Готово"},
        {"admin failure", {std::nullopt, fail(AdminFailure(AdminError::rateLimited, QString("Ждите")))}, false, false,
         "Ждите"},
        {"no message in the answer", {std::nullopt, fail(FormatError("Нет поля message"))}, true, false, "The action failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each row, because AppSettings is one shared instance and would keep the previous
        // row's language.
        AppSettings::instance().setLocale(c.en ? "en" : "ru");
        api.actionReply = c.reply;
        const auto outcome = test::await(controller.restart("xray", [] { return answer(true); }));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->ok, c.ok);
        EXPECT_EQ(outcome->text, c.text);
    }
}

TEST_F(ServerControllerTest, TheIpChangeSendsThePriceSeenInBothDialogs) {
    EXPECT_EQ(test::await(controller.changeIp([](auto) { return answer(true); }, [](auto) { return answer(true); })),
              std::nullopt)
        << "no figures yet";
    test::await(controller.load());

    int seconds = 0;
    EXPECT_EQ(test::await(controller.changeIp([](auto) { return answer(false); },
                                              [&seconds](auto) { ++seconds; return answer(true); })),
              std::nullopt);
    // A no in the first dialog must end the change before the second one opens.
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(test::await(controller.changeIp([](auto) { return answer(true); }, [](auto) { return answer(false); })),
              std::nullopt);
    EXPECT_TRUE(api.actions.isEmpty());

    // A reload replaces the figures while the second dialog is open.
    std::int64_t shown = 0;
    // The dialog holds a shared pointer to the figures it shows, so they stay valid when the
    // reload replaces the controller's. It shows 150, the reload brings 300, and the request must
    // still carry the 150 that was confirmed.
    auto second = [this, &shown](std::shared_ptr<const ServerInfo> s) -> QCoro::Task<bool> {
        shown = s->ipChangePriceRub;
        api.serverReply = {info(300)};
        return reloadThenYes(&controller);
    };
    const auto outcome = test::await(controller.changeIp([](auto) { return answer(true); }, second));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(shown, 150);
    EXPECT_EQ(api.actions, QStringList{"change-ip:150"});
    EXPECT_EQ(controller.server()->ipChangePriceRub, 300);
}

TEST_F(ServerControllerTest, NothingNotifiesAfterDispose) {
    api.serverReply.delay = 100ms;
    QSignalSpy spy(&controller, &ServerController::changed);
    auto loading = controller.load();
    // This signal is for loading. The second one, which a finished load normally raises, must not
    // follow dispose().
    EXPECT_EQ(spy.count(), 1);
    controller.dispose();
    test::await(std::move(loading));
    EXPECT_EQ(spy.count(), 1);
    test::await(controller.load()); // returns at once
    EXPECT_EQ(api.serverCalls, 1);
    // An action in flight still gives its outcome.
    EXPECT_TRUE(test::await(controller.rknCheck()));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ServerControllerTest, AControllerDestroyedInsideTheFirstRequestIsNotTouched) {
    // The session ends inside token() and a listener (the shell dropping the Server tab)
    // destroys the controller; its memory is reused at once.
    alignas(ServerController) unsigned char storage[sizeof(ServerController)];
    // Built in a local buffer so that the destructor can be run by hand and the memory
    // overwritten. A later read of a member would then meet 0xA5 bytes instead of old values that
    // happen to survive.
    auto* c = new (storage) ServerController(api);
    bool destroyed = false;
    api.onServer = [&] {
        // Keeps a further server() call from running the destructor twice.
        if (destroyed)
            return;
        destroyed = true;
        c->~ServerController();
        std::memset(storage, 0xA5, sizeof storage);
    };
    test::await(c->load());
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(api.serverCalls, 1);
    // The journal is still requested after the controller is gone, so load() must reach the API
    // without going through the controller's members.
    EXPECT_EQ(api.logCalls, 1);
}

TEST_F(ServerControllerTest, ALoadOutlivesItsController) {
    auto* c = new ServerController(api);
    // The request is still asleep when the controller is deleted, so the rest of load() runs
    // without one.
    api.serverReply.delay = 50ms;
    auto loading = c->load();
    delete c;
    test::await(std::move(loading)); // must not touch the deleted controller
    EXPECT_EQ(api.serverCalls, 1);
}

} // namespace
