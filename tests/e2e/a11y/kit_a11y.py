#!/usr/bin/python3
"""Drives kit_probe through the accessibility bus and the X keyboard.

Finds every control by role and name, checks it is focusable and named after its painted
label, presses it over the bus and from the keyboard, and reads what fired from the
probe's output. Usage: kit_a11y.py ru|en PROBE_OUTPUT
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LANG, LOG = sys.argv[1], sys.argv[2]
EN = LANG == "en"

PUSH, CHECK, RADIO = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON


def t(ru, en):
    return en if EN else ru


# key, role, name, the line one press prints (None: a press must print nothing)
CONTROLS = [
    ("primary", PUSH, t("Установить", "Install"), "tap primary"),
    ("glass", PUSH, t("Обновить", "Refresh"), "tap glass"),
    ("ghost", PUSH, t("Подробнее", "Details"), "tap ghost"),
    ("danger", PUSH, t("Удалить", "Remove"), "tap danger"),
    ("disabled", PUSH, t("Недоступно", "Unavailable"), None),
    ("busy", PUSH, t("Загрузка", "Loading"), None),
    ("switched-off", PUSH, t("Выключена", "Switched off"), None),
    ("toggle", CHECK, t("Выкл.", "Off"), "toggle on"),
    ("day", RADIO, t("День", "Day"), "segment day"),
    ("week", RADIO, t("Неделя", "Week"), "segment week"),
    ("month", RADIO, t("Месяц", "Month"), "segment month"),
    ("notice", PUSH, t("Повторить", "Retry"), "tap notice"),
    ("confirm", PUSH, t("Удалить всё…", "Remove everything…"), "confirm opened"),
    ("empty", PUSH, t("Обзор", "Browse"), "tap empty"),
]
TEXTS = [t("Нет связи с сервером.", "No connection to the server."), t("Пока пусто", "Nothing here yet"),
         t("Здесь появятся программы.", "Programs will appear here.")]
CANCEL = t("Отмена", "Cancel")
CONFIRM_TITLE = t("Удалить всё?", "Remove everything?")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


class Log:
    """The probe's output, read from where the last read stopped."""

    def __init__(self, path):
        self.file = open(path, encoding="utf-8")
        self.file.read()

    def lines(self):
        return [line.rstrip("\n") for line in self.file.readlines()]

    def expect(self, wanted, what, timeout=10.0):
        end, seen = time.monotonic() + timeout, []
        while time.monotonic() < end:
            seen += self.lines()
            if seen:
                return check(seen == [wanted], f"{what}: printed {seen}, wanted [{wanted!r}]")
            time.sleep(0.02)
        return check(False, f"{what}: nothing fired, wanted {wanted!r}")

    def expect_quiet(self, what, wait=0.4):
        time.sleep(wait)
        seen = self.lines()
        return check(not seen, f"{what}: must not fire, printed {seen}")


def find_app():
    end = time.monotonic() + 10
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "kit_probe":
                return app
        time.sleep(0.1)
    sys.exit("kit_probe is not on the accessibility bus")


def walk(node):
    try:
        node.clearCache()
    except Exception:
        pass
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def nodes(app, role=None, name=None):
    # A closing dialog's objects can vanish while the tree is walked: that walk simply
    # starts again.
    for _ in range(20):
        try:
            return [n for n in walk(app)
                    if (role is None or n.getRole() == role) and (name is None or n.name == name)]
        except GLib.GError:
            time.sleep(0.05)
    raise RuntimeError("the accessible tree kept changing under the walk")


def one(app, role, name, what):
    found = nodes(app, role, name)
    check(len(found) == 1, f"{what}: {len(found)} objects with role {role} and name {name!r}")
    return found[0] if found else None


def wait_until(predicate, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = predicate()
        if result:
            return result
        time.sleep(0.05)
    return None


def states(node):
    node.clearCache()
    return node.getState()


def action(node, name):
    act = node.queryAction()
    names = [act.getName(i) for i in range(act.nActions)]
    return act, names.index(name) if name in names else None


def press(node, what):
    act, index = action(node, "Press")
    if not check(index is not None, f"{what}: no Press action"):
        return
    started = time.monotonic()
    act.doAction(index)
    # A press that opened a modal dialog in place would not return until it closed.
    check(time.monotonic() - started < 5.0, f"{what}: the Press action blocked the caller")


def focused(app):
    found = [n for n in walk(app) if n.getState().contains(pyatspi.STATE_FOCUSED)]
    return found[0] if len(found) == 1 else None


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


def main():
    log = Log(LOG)
    app = find_app()
    controls = {key_: one(app, role, name, key_) for key_, role, name, _ in CONTROLS}
    if failures:
        return

    # What a screen reader reads: every control named after its label, the enabled ones
    # focusable, the inert ones announced as unavailable; the texts read as labels.
    for key_, role, name, fires in CONTROLS:
        s = states(controls[key_])
        enabled = s.contains(pyatspi.STATE_ENABLED) and s.contains(pyatspi.STATE_SENSITIVE)
        check(enabled == (fires is not None), f"{key_}: enabled on the bus = {enabled}")
        if fires is not None:
            check(s.contains(pyatspi.STATE_FOCUSABLE), f"{key_}: not focusable")
    for text in TEXTS:
        check(len(nodes(app, pyatspi.ROLE_LABEL, text)) == 1, f"text {text!r} is not a label on the bus")
    for node in walk(app):
        if node.getRole() in (PUSH, CHECK, RADIO) or node.getState().contains(pyatspi.STATE_FOCUSABLE):
            check(node.name.strip() != "", f"a nameless {node.getRoleName()} on the bus")
    check(states(controls["day"]).contains(pyatspi.STATE_CHECKED), "the selected segment is not checked")

    # Pressed over the bus.
    for key_, role, name, fires in CONTROLS:
        if key_ == "confirm":
            continue
        press(controls[key_], key_)
        if fires is None:
            log.expect_quiet(key_)
        else:
            log.expect(fires, key_)
    toggle = controls["toggle"]
    check(wait_until(lambda: states(toggle).contains(pyatspi.STATE_CHECKED)), "the toggle is not checked after a press")
    check(toggle.name == t("Вкл.", "On"), f"the toggle's name after a press is {toggle.name!r}")
    act, index = action(toggle, "Toggle")
    if check(index is not None, "the toggle has no Toggle action"):
        act.doAction(index)
        log.expect("toggle off", "toggle action")
    check(wait_until(lambda: states(controls["month"]).contains(pyatspi.STATE_CHECKED)),
          "the last pressed segment is not checked")
    check(not states(controls["day"]).contains(pyatspi.STATE_CHECKED), "two segments checked")
    press(controls["month"], "month again")
    log.expect("segment month", "the selected segment pressed again")

    # The confirm dialog, opened over the bus, is read and cancelled over the bus.
    press(controls["confirm"], "confirm")
    log.expect("confirm opened", "confirm")
    cancel = wait_until(lambda: nodes(app, PUSH, CANCEL))
    if check(cancel, f"the confirm dialog shows no {CANCEL!r} button"):
        cancel = cancel[0]
        check(nodes(app, pyatspi.ROLE_LABEL, CONFIRM_TITLE), "the confirm dialog's title is not on the bus")
        check(len(nodes(app, PUSH, t("Удалить", "Remove"))) == 2, "the confirm dialog's own button is not on the bus")
        check(states(cancel).contains(pyatspi.STATE_FOCUSABLE), "Cancel is not focusable")
        press(cancel, "cancel")
        log.expect("confirm no", "cancel")
        check(wait_until(lambda: not nodes(app, PUSH, CANCEL)), "the confirm dialog stays open after Cancel")

    # From the keyboard: Tab walks every enabled control, Space and Enter fire the focused one.
    reached = []
    previous = None
    for step in range(len(CONTROLS) + 3):
        key("Tab")
        now = wait_until(lambda: (lambda f: f if f is not None and f != previous else None)(focused(app)), 6.0)
        if not check(now is not None, f"Tab #{step + 1} moved the focus nowhere"):
            break
        previous = now
        key_ = next((k for k, node in controls.items() if node == now), None)
        if key_ is None or key_ in reached:
            if key_ in reached:
                break
            continue
        reached.append(key_)
        fires = dict((k, f) for k, _, _, f in CONTROLS)[key_]
        if key_ == "confirm":
            key("Return")
            log.expect("confirm opened", "Enter on the confirm button")
            dialog_buttons = wait_until(lambda: nodes(app, PUSH, CANCEL))
            check(dialog_buttons, "Enter opened no dialog")
            # The focus stays in the open dialog.
            for _ in range(3):
                key("Tab")
                now = wait_until(lambda: focused(app), 4.0)
                check(now is not None and now.name in (CANCEL, t("Удалить", "Remove"))
                      and all(now != node for node in controls.values()),
                      f"Tab left the open dialog for {now.name if now else None!r}")
            key("Escape")
            log.expect("confirm no", "Esc in the confirm dialog")
            check(wait_until(lambda: not nodes(app, PUSH, CANCEL)), "Esc left the dialog open")
            previous = None
            continue
        key("space")
        if key_ == "toggle":
            log.expect("toggle on", "Space on the toggle")
        elif fires is not None:
            log.expect(fires, f"Space on {key_}")
        else:
            log.expect_quiet(f"Space on {key_}", 0.2)
    wanted = [k for k, _, _, f in CONTROLS if f is not None]
    missing = [k for k in wanted if k not in reached]
    check(not missing, f"Tab never reached {missing} (reached {reached})")
    check("switched-off" not in reached and "disabled" not in reached, f"Tab stopped on an inert control: {reached}")
    log.expect_quiet("at the end", 0.1)


main()
if failures:
    print(f"{len(failures)} failures", flush=True)
    sys.exit(1)
print("ok", flush=True)
