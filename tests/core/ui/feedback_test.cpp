/*
 * Checks the toasts and dialogs that are laid over a window: their sizes, how long they stay and
 * which answer they give. A toast goes through the host installed on the window, which is found
 * from any widget given to showOvToast() and shows one message at a time. Opening a dialog returns
 * a task, and awaiting that task yields the answer once the dialog is closed, dismissed or loses
 * its window. The dialog tests open one, finish its enter animation, act on it and only then await
 * the task.
 */
#include "core/l10n/app_settings.h"
#include "core/ui/glass_panel.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dialog.h"
#include "core/ui/ov_toast.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace orvik {
namespace {

// The width is the window's minus 24, held between 200 and 520. So 543 gives 519 and 224 gives
// 200, while a window of 150 still gets 200, wider than itself.
TEST(OvToast, WidthIsClampedToTheWindow) {
    const std::pair<int, int> cases[] = {{1000, 520}, {544, 520}, {543, 519}, {300, 276}, {224, 200}, {150, 200}};
    for (const auto& [window, toast] : cases)
        EXPECT_EQ(OvToastHost::widthFor(window), toast) << window;
}

// Each test gets its own window and host, so no toast or running timer carries over. The tests
// show toasts through the child, which makes the lookup of the host part of what is tested.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 700);
        window.show();
        host = OvToastHost::install(&window);
        child = new QWidget(&window);
    }
    QWidget window;
    QWidget* child = nullptr;
    OvToastHost* host = nullptr;
};

// A toast stays 3 s by default and 6 s with the last argument set. The checks on the remaining
// time allow 100 ms for what has passed since it was shown.
TEST_F(ToastTest, DurationsAndPlacement) {
    EXPECT_EQ(OvToastHost::install(child), host) << "one host per window";
    showOvToast(child, QStringLiteral("Готово"));
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->durationMs(), 3000);
    EXPECT_GT(host->remainingMs(), 2900);
    EXPECT_EQ(host->current()->width(), 520);
    // Centred in the window: (1000 - 520) / 2 = 240.
    EXPECT_EQ(host->current()->x(), (1000 - 520) / 2);
    // QRect::bottom() is the last row inside the rectangle, so a toast ending exactly 16 px above
    // the edge has 683 here, within the limit of 684.
    EXPECT_LE(host->current()->geometry().bottom(), 700 - 16);
    showOvToast(child, QStringLiteral("Ошибка"), std::nullopt, true);
    EXPECT_EQ(host->current()->durationMs(), 6000);
    EXPECT_GT(host->remainingMs(), 5900);
}

TEST_F(ToastTest, ANewToastReplacesTheShownOneAndStaysItsFullTime) {
    showOvToast(child, QStringLiteral("first"));
    // A QPointer turns null when its object is deleted, so the check below can accept a toast that
    // is gone as well as one that is merely hidden.
    QPointer<OvToast> first = host->current();
    // After this wait the first toast has at most about 2700 ms left. More than 2900 ms for the
    // second one therefore proves that the time was started anew and not inherited.
    QTest::qWait(300);
    int pressed = 0;
    showOvToast(child, QStringLiteral("second"), OvToastAction{QStringLiteral("Открыть"), [&] { ++pressed; }});
    EXPECT_TRUE(!first || !first->isVisible()) << "the first toast is dismissed at once";
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), QStringLiteral("second"));
    EXPECT_GT(host->remainingMs(), 2900) << "the second one starts its own 3 s";
    ASSERT_NE(host->current()->actionButton(), nullptr);
    host->current()->actionButton()->activate();
    EXPECT_EQ(pressed, 1);
    EXPECT_NE(host->current(), nullptr) << "the action does not hide the toast";
}

// The limit of 3500 ms is the 3 s of a default toast plus half a second of slack. qWaitFor() keeps
// the event loop running, which the timer needs.
TEST_F(ToastTest, HidesItselfWhenItsTimeIsUp) {
    showOvToast(child, QStringLiteral("short"));
    ASSERT_NE(host->current(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->current() == nullptr; }, 3500));
}

// Without a host, and even without a widget, a message is silently dropped, so callers need not
// check for a host first.
TEST(OvToastNoHost, ShowsNothingAndRaisesNothing) {
    QWidget lonely;
    auto* inner = new QWidget(&lonely);
    EXPECT_NO_THROW(showOvToast(inner, QStringLiteral("nobody hears")));
    EXPECT_NO_THROW(showOvToast(nullptr, QStringLiteral("nobody hears")));
    EXPECT_EQ(OvToastHost::of(inner), nullptr);
    EXPECT_TRUE(lonely.findChildren<OvToast*>().isEmpty());
}

// Gives the dialogs an active window of a known size: the focus tests need it to be active, and
// the expected panel geometry is worked out from 1280 x 800.
class ConfirmTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1280, 800);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    // The open dialog (one that is leaving may still be on screen).
    OvDialog* dialog() {
        for (OvDialog* d : window.findChildren<OvDialog*>())
            if (!d->isClosing())
                return d;
        // Null when no dialog is open. Tests use the result directly, so they must call this only
        // between opening and closing one.
        return nullptr;
    }
    // Looks the button up by its object name in the open dialog, so the names confirmOk and
    // confirmCancel are part of what these tests rely on.
    OvButton* button(const char* name) { return dialog()->findChild<OvButton*>(QLatin1String(name)); }
    test::TempDataDir dir;
    QWidget window;
};

// Only the confirm button answers true. The cancel button, a click beside the panel and Escape all
// answer false.
TEST_F(ConfirmTest, AnswersByHowItWasClosed) {
    enum class How { confirm, cancel, outside, escape };
    const std::pair<How, bool> cases[] = {{How::confirm, true}, {How::cancel, false}, {How::outside, false},
                                          {How::escape, false}};
    for (const auto& [how, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(how));
        auto task = showOvConfirm(&window, QStringLiteral("Удалить?"), QStringLiteral("Это нельзя отменить."),
                                  QStringLiteral("Удалить"));
        ASSERT_NE(dialog(), nullptr);
        dialog()->finishAnimation();
        switch (how) {
        case How::confirm: button("confirmOk")->activate(); break;
        case How::cancel: button("confirmCancel")->activate(); break;
        // A panel of at most 560 px centred in 1280 px starts at x = 360 or further right, so (5,
        // 5) is well outside it.
        case How::outside: QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(5, 5)); break;
        // The key goes to whatever holds the focus and not to the dialog itself, so Escape has to
        // work from a control inside it.
        case How::escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
        }
        EXPECT_EQ(test::await(std::move(task)), expected);
        // The answer can arrive while the dialog is still fading, so its removal is waited for
        // separately and the next round starts with none left.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<OvDialog*>() == nullptr; }, 1000))
            << "gone after its leave animation";
    }
}

TEST_F(ConfirmTest, ClickInsideThePanelDoesNotDismiss) {
    auto task = showOvConfirm(&window, QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("OK"));
    dialog()->finishAnimation();
    // The click is sent to the dialog widget, which also covers the area around the panel, so the
    // dialog has to tell the two apart by position.
    QTest::mouseClick(dialog(), Qt::LeftButton, {}, dialog()->panelRect().topLeft() + QPoint(30, 10));
    EXPECT_FALSE(dialog()->isClosing());
    // Closes the dialog properly so that the task below can finish.
    button("confirmCancel")->activate();
    EXPECT_FALSE(test::await(std::move(task)));
}

// The focus moves from cancel to confirm and back, in both directions, and never to the page
// underneath.
TEST_F(ConfirmTest, KeyboardStaysInsideTheDialog) {
    // It has a callback and can therefore take the focus, so Tab would have somewhere to escape to
    // if the dialog let it.
    auto* behind = new OvButton(QStringLiteral("Под диалогом"), [] {}, OvButtonKind::glass, false, false, &window);
    behind->show();
    auto task = showOvConfirm(&window, QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Да"));
    dialog()->finishAnimation();
    OvButton* cancel = button("confirmCancel");
    OvButton* ok = button("confirmOk");
    EXPECT_EQ(QApplication::focusWidget(), cancel) << "the first control takes the focus";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cancel) << "Tab wraps around instead of reaching the page";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_TRUE(test::await(std::move(task)));
}

TEST_F(ConfirmTest, DangerLookAndSizeLimits) {
    // The text of the cancel button comes from the language setting, so the setting is fixed
    // before the dialog is built.
    AppSettings::instance().setLocale(QStringLiteral("en"));
    auto task = showOvConfirm(&window, QStringLiteral("Remove?"), QStringLiteral("Gone for good."),
                              QStringLiteral("Remove"), true);
    dialog()->finishAnimation();
    EXPECT_EQ(button("confirmOk")->kind(), OvButtonKind::danger);
    EXPECT_EQ(button("confirmCancel")->kind(), OvButtonKind::ghost);
    EXPECT_EQ(button("confirmCancel")->label(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog()->panelRect().width(), 560);
    EXPECT_EQ(dialog()->panelRect().x(), (1280 - 560) / 2);
    // Side by side at full width: both on one line, confirm on the right.
    EXPECT_EQ(button("confirmOk")->y(), button("confirmCancel")->y());
    EXPECT_GT(button("confirmOk")->x(), button("confirmCancel")->x());
    // Dismissing from code gives the same answer as cancelling.
    dialog()->dismiss();
    EXPECT_FALSE(test::await(std::move(task)));

    // A narrow window: 16 px margins, and long labels stack under each other.
    window.resize(260, 800);
    // Stops the test here if the platform did not grant this width, since the sizes below are
    // derived from it: 260 - 32 = 228.
    ASSERT_EQ(window.width(), 260);
    auto narrow = showOvConfirm(&window, QStringLiteral("Remove?"), QStringLiteral("Gone."),
                                QStringLiteral("Remove everything now"), true);
    dialog()->finishAnimation();
    EXPECT_EQ(dialog()->panelRect().width(), 260 - 32);
    EXPECT_GT(button("confirmOk")->y(), button("confirmCancel")->y());
    dialog()->dismiss();
    EXPECT_FALSE(test::await(std::move(narrow)));
}

// The content asks for 2000 px, but 88 % of 800 is 704, and the panel stops there. The test also
// shows that the value given to close() comes out of the task, wrapped in an optional.
TEST_F(ConfirmTest, TallContentIsCappedAt88PercentOfTheWindow) {
    auto task = showOvDialog<int>(&window, [](OvDialog&) {
        auto* tall = new QWidget;
        tall->setMinimumHeight(2000);
        return tall;
    });
    dialog()->finishAnimation();
    EXPECT_EQ(dialog()->panelRect().height(), 704);
    dialog()->close(7);
    const std::optional<int> value = test::await(std::move(task));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 7);
}

// The window is created on the heap so that it can be deleted while the task is pending. The task
// must then finish with false; otherwise the code awaiting it would never go on.
TEST_F(ConfirmTest, ADialogWhoseWindowDiesStillAnswers) {
    auto* other = new QWidget;
    other->resize(600, 400);
    other->show();
    auto task = showOvConfirm(other, QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("OK"));
    delete other;
    EXPECT_FALSE(test::await(std::move(task)));
}

} // namespace
} // namespace orvik
