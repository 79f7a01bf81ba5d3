/*
 * Drives buttons, toggles, segmented controls and texts the way a user or a screen reader would,
 * and checks which callbacks run and what the control then shows. The callbacks write into local
 * counters and vectors captured by reference, so those locals are declared before the controls
 * that use them. Toggles and segmented controls only ask for a value: their own state stays put
 * until setValue() is called. A press from assistive technology is queued, so its effect is
 * visible only after processEvents(). The text tests compare answers given from kept layouts with
 * answers worked out afresh.
 */
#include "core/l10n/app_settings.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_segmented.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_toggle.h"
#include "tests/support/temp_data_dir.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontMetricsF>
#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace orvik {
namespace {

// Sends a bare enter event without moving any pointer. sendEvent() delivers before it returns, so
// the caller can check the result on the next line, and it does not take ownership, which is why
// the event may live on the stack.
void enter(QWidget* w) {
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}
// Counterpart of enter(). The hover test needs both, since the hover flag stays set until a leave
// event arrives.
void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A button takes taps only when it has a callback and is not busy. Cursor shape and focus policy
// follow the same condition, while the opacity drops only for a missing callback.
TEST(OvButton, TapsReachOnTapOnlyWhenEnabled) {
    struct Case {
        bool hasTap, busy, fires;
        double opacity;
    };
    // The busy row keeps opacity 1.0 although it fires nothing; only the row without a callback is
    // dimmed to 0.45.
    const Case cases[] = {{true, false, true, 1.0}, {true, true, false, 1.0}, {false, false, false, 0.45}};
    for (const Case& c : cases) {
        int taps = 0;
        OvButton button(QStringLiteral("Go"), c.hasTap ? OvButton::Action([&] { ++taps; }) : OvButton::Action(),
                        OvButtonKind::primary, c.busy);
        // mouseClick() without a position aims at the centre of the widget, so the button gets its
        // natural size first.
        button.resize(button.sizeHint());
        QTest::mouseClick(&button, Qt::LeftButton);
        button.activate();
        // An enabled button counts one tap from the click and one from activate(), hence 2.
        // Otherwise both routes must be ignored, so activate() may not bypass the check either.
        EXPECT_EQ(taps, c.fires ? 2 : 0) << c.hasTap << c.busy;
        EXPECT_DOUBLE_EQ(button.targetOpacity(), c.opacity);
        EXPECT_EQ(button.cursor().shape(), c.fires ? Qt::PointingHandCursor : Qt::ArrowCursor);
        EXPECT_EQ(button.focusPolicy(), c.fires ? Qt::StrongFocus : Qt::NoFocus);
    }
}

// Separates two things: hovered() is the raw pointer flag, and hoverLook() is that flag combined
// with the button being enabled. Changing the label, kind, callback or busy state must leave the
// raw flag alone.
TEST(OvButton, HoverLookNeedsEnabledAndSurvivesRebuilds) {
    OvButton disabled(QStringLiteral("Off"));
    enter(&disabled);
    EXPECT_FALSE(disabled.hoverLook()) << "hovering a disabled button changes nothing";

    int taps = 0;
    OvButton button(QStringLiteral("A"), [&] { ++taps; });
    enter(&button);
    EXPECT_TRUE(button.hoverLook());
    button.setLabel(QStringLiteral("B"));
    button.setKind(OvButtonKind::glass);
    // The new callback adds 10 instead of 1, so the final count tells which one ran: 10 means only
    // the new one, 1 only the old one, 11 both.
    button.setOnTap([&] { taps += 10; });
    EXPECT_TRUE(button.hovered()) << "the hover flag lives through parameter changes";
    EXPECT_TRUE(button.hoverLook());
    // Busy hides the look but not the flag: the look comes back after setBusy(false) with no
    // second enter event.
    button.setBusy(true);
    EXPECT_FALSE(button.hoverLook());
    button.setBusy(false);
    EXPECT_TRUE(button.hoverLook());
    leave(&button);
    EXPECT_FALSE(button.hovered());
    button.activate();
    EXPECT_EQ(taps, 10);
}

// Works on a button that was never shown, so each new size is there as soon as the setter returns.
// On screen the width would still be on its way.
TEST(OvButton, BusyWidensForTheSpinnerAndCompactIsSmaller) {
    OvButton button(QStringLiteral("Install"), [] {});
    const QSize normal = button.sizeHint();
    EXPECT_EQ(normal.height(), 42);
    button.setBusy(true);
    // Being busy adds exactly 24 px to the width of the same label.
    EXPECT_EQ(button.sizeHint().width(), normal.width() + 16 + 8);
    button.setBusy(false);
    button.setCompact(true);
    EXPECT_EQ(button.sizeHint().height(), 34);
    // The bound is normal - 12 + 1, so with whole pixels the compact button has to be at least 12
    // px narrower than the normal one.
    EXPECT_LT(button.sizeHint().width(), normal.width() - 2 * (18 - 12) + 1);
}

// Once the window is shown, a new width is approached step by step and sizeHint() reports the
// width of the moment, so layouts follow the animation.
TEST(OvButton, ASizeChangeOnScreenAnimates) {
    QWidget window;
    auto* button = new OvButton(QStringLiteral("Go"), [] {}, OvButtonKind::glass, false, false, &window);
    window.show();
    const int from = button->sizeHint().width();
    button->setBusy(true);
    const int to = from + 16 + 8;
    // Has to be read before the event loop runs again, while the animation has not yet reached its
    // end.
    EXPECT_LT(button->sizeHint().width(), to) << "not there at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->sizeHint().width() == to; }, 1000));
    EXPECT_EQ(button->sizeHint().width(), to);
}

// Segments keep the order of the list, and pressing one reports its value even if it is already
// selected. The owner decides whether to accept it and calls setValue().
TEST(OvSegmented, KeepsOrderAndCallsAgainOnTheSelected) {
    std::vector<QString> calls;
    OvSegmented<QString> seg({{QStringLiteral("ru"), QStringLiteral("Русский")},
                              {QStringLiteral("en"), QStringLiteral("English")},
                              {QStringLiteral("de"), QStringLiteral("Deutsch")}},
                             QStringLiteral("en"), [&](QString v) { calls.push_back(v); });
    ASSERT_EQ(seg.count(), 3);
    EXPECT_EQ(seg.segment(0)->accessibleLabel(), QStringLiteral("Русский"));
    EXPECT_EQ(seg.segment(1)->accessibleLabel(), QStringLiteral("English"));
    EXPECT_EQ(seg.segment(2)->accessibleLabel(), QStringLiteral("Deutsch"));
    EXPECT_EQ(seg.selectedIndex(), 1);
    EXPECT_TRUE(seg.segment(1)->isChecked());
    // Two presses on the selected segment and one on another give three calls: en, en, de.
    // Filtering out repeats would leave only de.
    seg.segment(1)->activate();
    seg.segment(1)->activate();
    seg.segment(2)->activate();
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("en"), QStringLiteral("en"), QStringLiteral("de")}));
    EXPECT_EQ(seg.selectedIndex(), 1) << "the control does not select by itself";
    // Only this moves the selection, from index 1 to index 2, by looking up the value and not the
    // position.
    seg.setValue(QStringLiteral("de"));
    EXPECT_EQ(seg.selectedIndex(), 2);
}

// A tap passes the opposite of the current value and changes nothing itself, so two taps without a
// setValue() between them would both ask for true.
TEST(OvToggle, TapAsksForTheOppositeAndKeepsItsValue) {
    std::vector<bool> calls;
    OvToggle toggle(false, [&](bool v) { calls.push_back(v); });
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_FALSE(toggle.value());
    toggle.setValue(true);
    EXPECT_DOUBLE_EQ(toggle.position(), 1.0) << "an unshown toggle jumps";
    toggle.activate();
    // The second tap asks for false because the value is now true. The list has just two entries,
    // which also shows that setValue() does not call the callback; otherwise an extra true would
    // stand between them.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// Every control is reached with Tab, fires on Space and Enter, and shows up for assistive
// technology as a named object with a press action that is queued.
TEST(Controls, KeyboardAndAccessibility) {
    // Declared before the window, so it is destroyed after the window and the controls in it.
    test::TempDataDir dir;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    int taps = 0;
    std::vector<bool> toggles;
    std::vector<int> segments;
    auto* button = new OvButton(QStringLiteral("Установить"), [&] { ++taps; });
    auto* disabled = new OvButton(QStringLiteral("Нет"));
    auto* toggle = new OvToggle(false, [&](bool v) { toggles.push_back(v); });
    toggle->setAccessibleName(QStringLiteral("Автозапуск"));
    // The value 6 selects the second segment, so segment(1) is the checked one in the
    // accessibility checks below.
    auto* seg = new OvSegmented<int>({{1, QStringLiteral("1 ч")}, {6, QStringLiteral("6 ч")}}, 6,
                                     [&](int v) { segments.push_back(v); });
    row->addWidget(button);
    row->addWidget(disabled);
    row->addWidget(toggle);
    row->addWidget(seg);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window. activateWindow() is only a request to the window
    // system, while this sets Qt's own state at once, so the focus check below does not depend on
    // the platform's timing.
    QApplication::setActiveWindow(&window);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());

    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    // Sent to the window, which moves the focus on from the button. The next button has no
    // callback and therefore Qt::NoFocus, so the toggle comes next.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(toggle->hasFocus()) << "the disabled button is skipped";
    // Key_Enter is the key on the number pad and Key_Return the main one; between them the button
    // and the toggle cover both.
    QTest::keyClick(toggle, Qt::Key_Enter);
    EXPECT_EQ(toggles, std::vector<bool>{true});
    QTest::keyClick(&window, Qt::Key_Tab);
    // Tab stops at the first segment even though the second is the selected one. Space then
    // reports 1, the value of the focused segment.
    EXPECT_TRUE(seg->segment(0)->hasFocus());
    QTest::keyClick(seg->segment(0), Qt::Key_Space);
    EXPECT_EQ(segments, std::vector<int>{1});

    struct Case {
        QWidget* widget;
        const char* name;
        QAccessible::Role role;
    };
    // Buttons and segments take their accessible name from the label. The toggle has no text, so
    // its name is the one set with setAccessibleName() above.
    const Case cases[] = {{button, "Установить", QAccessible::Button},
                          {disabled, "Нет", QAccessible::Button},
                          {toggle, "Автозапуск", QAccessible::CheckBox},
                          {seg->segment(1), "6 ч", QAccessible::RadioButton}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(iface, nullptr);
        // Both sides are compared as UTF-8 bytes, since toStdString() converts to UTF-8.
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(iface->role(), c.role);
        ASSERT_NE(iface->actionInterface(), nullptr);
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    // The button was never switched off with setEnabled(); having no callback is enough to be
    // reported as disabled.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(disabled)->state().disabled);
    // Still checked although Space on the first segment asked for 1: nobody called setValue(), so
    // the selection stayed at 6.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(seg->segment(1))->state().checked);

    // The press is queued: nothing happens until the event loop runs.
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The 2 are the taps from Space and Return; the queued press becomes the third only after the
    // events are processed.
    EXPECT_EQ(taps, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(taps, 3);
}

// A screen may switch a control off (setEnabled(false)) while it works: clicks and keys
// no longer reach it, and neither may a press from assistive technology — also one
// queued just before the switch.
TEST(Controls, SwitchedOffControlsIgnoreAccessiblePresses) {
    test::TempDataDir dir;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // One counter serves all three controls. It is set back to 0 at the end of each round, so a
    // count belongs to one control only.
    int fired = 0;
    auto* button = new OvButton(QStringLiteral("Установить"), [&] { ++fired; });
    auto* toggle = new OvToggle(false, [&](bool) { ++fired; });
    auto* seg = new OvSegmented<int>({{1, QStringLiteral("1 ч")}}, 1, [&](int) { ++fired; });
    row->addWidget(button);
    row->addWidget(toggle);
    row->addWidget(seg);
    window.show();
    // The casts give the braced list a single element type, which the range loop needs to deduce
    // it.
    for (QWidget* control : {static_cast<QWidget*>(button), static_cast<QWidget*>(toggle),
                             static_cast<QWidget*>(seg->segment(0))}) {
        SCOPED_TRACE(control->metaObject()->className());
        QAccessibleActionInterface* act = QAccessible::queryAccessibleInterface(control)->actionInterface();
        control->setEnabled(false);
        // First case: the control is already off when the press is requested.
        act->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        EXPECT_EQ(fired, 0);
        control->setEnabled(true);
        // Second case: the press is requested while the control is on, but the control is off
        // again by the time the queue runs. The state therefore has to be checked at delivery, not
        // only at the request.
        act->doAction(QAccessibleActionInterface::pressAction());
        control->setEnabled(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(fired, 0) << "switched off before the queued press ran";
        control->setEnabled(true);
        act->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        // Exactly 1 shows that the two earlier presses were dropped and not held back until the
        // control was switched on again.
        EXPECT_EQ(fired, 1);
        fired = 0;
    }
}

// Layouts are shared between texts and kept: each answer must be the one a text laid out
// from scratch gives, whatever was laid out before with another text, font, wrap or width.
TEST(OvText, SharedLayoutsFollowTextFontWrapAndWidth) {
    const QString longText = QStringLiteral("Only the check results are sent: which service opened and which did not.");
    const QString shortText = QStringLiteral("Sent");
    struct Step {
        const char* what;
        QString text;
        TextRole role;
        bool wrap;
        int width;
    };
    // Neighbouring steps differ in only some of the inputs, so a layout found by too few of them
    // gives a wrong answer. The fifth step repeats the first after other widths, fonts and texts
    // have been used, and the last one changes the role together with the wrap.
    const Step steps[] = {
        {"long, wrapped, narrow", longText, TextRole::body, true, 120},
        {"another width", longText, TextRole::body, true, 300},
        {"another font, same text and width", longText, TextRole::display, true, 300},
        {"another text, same font and width", shortText, TextRole::display, true, 300},
        {"back to the first", longText, TextRole::body, true, 120},
        {"not wrapped", longText, TextRole::body, false, 120},
        {"wrapped again", longText, TextRole::small, true, 120},
    };
    // Each answer from scratch first, then all of them from one text that keeps what the
    // others left behind.
    QList<QPair<int, QSize>> fromScratch;
    for (const Step& s : steps) {
        // Dropped before every step, so that no reference answer can come from a layout kept by
        // the step before.
        OvText::dropLayoutCache();
        OvText fresh(s.text, s.role);
        fresh.setWordWrap(s.wrap);
        fromScratch.append({fresh.heightForWidth(s.width), fresh.sizeHint()});
    }
    // A single object goes through all the steps without clearing anything, which is the situation
    // the kept layouts must survive.
    OvText text;
    for (qsizetype i = 0; i < fromScratch.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.what);
        text.setText(s.text);
        text.setRole(s.role);
        text.setWordWrap(s.wrap);
        EXPECT_EQ(text.heightForWidth(s.width), fromScratch[i].first);
        EXPECT_EQ(text.sizeHint(), fromScratch[i].second);
    }
    // The same text wraps to more lines in less room, and to one line unwrapped.
    OvText sample(longText, TextRole::body);
    // Heights are whole pixels, so a fractional line height is rounded up before the comparison.
    const int line = static_cast<int>(std::ceil(textStyle(TextRole::body).lineHeight));
    EXPECT_GT(sample.heightForWidth(120), sample.heightForWidth(300));
    EXPECT_GT(sample.heightForWidth(300), line);
    sample.setWordWrap(false);
    EXPECT_EQ(sample.heightForWidth(120), line);
}

// Measures one label in several fonts in turn. If the kept widths were found by text alone, the
// second font would already get the width of the first.
TEST(OvText, AdvanceIsTheFontsOwnForEachFont) {
    const QString label = QStringLiteral("Check from my network");
    for (int pass = 0; pass < 2; ++pass) // the second pass answers from what the first kept
        for (TextRole role : {TextRole::body, TextRole::display, TextRole::small, TextRole::mono}) {
            const QFont font = textStyle(role).font();
            EXPECT_DOUBLE_EQ(ovTextAdvance(label, font), QFontMetricsF(font).horizontalAdvance(label))
                << static_cast<int>(role) << " pass " << pass;
        }
}

} // namespace
} // namespace orvik
