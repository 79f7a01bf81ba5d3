#!/usr/bin/python3
"""The shell of the real hub over the accessibility bus: the tabs by name in the language of
settings.json, no Server tab while signed out, the title bar's buttons, each tab pressed
shows its page, Ctrl+2 opens Status. Run by run_hub_a11y.sh."""
from hub_bus import Hub, PAGE_TAB, PANEL, PUSH
import pyatspi

hub = Hub()
t = hub.t
TABS = [t("Программы", "Apps"), t("Состояние", "Status"), t("Новости", "News"), t("Настройки", "Settings")]
SERVER = t("Сервер", "Server")
BUTTONS = [t("Свернуть", "Minimize"), t("Развернуть", "Maximize"), t("Закрыть", "Close")]


def tab_names():
    return hub.names(hub.find(PAGE_TAB))


# The navigation, in display order, once the shell is up.
hub.check(hub.wait_until(lambda: tab_names() == TABS, 20), f"tabs on the bus: {tab_names()}, wanted {TABS}")
tabs = {name: hub.wait_one(PAGE_TAB, name) for name in TABS}
if hub.failures:
    hub.finish()
hub.check(not hub.find(name=SERVER), "a Server entry while no owner is signed in")
hub.check(hub.selected(tabs[TABS[0]]), "the Apps tab is not selected at start")
hub.check([n for n in TABS if hub.selected(tabs[n])] == [TABS[0]], "more than one tab selected")
for name in TABS:
    s = hub.states(tabs[name])
    hub.check(s.contains(pyatspi.STATE_FOCUSABLE), f"tab {name!r} is not focusable")

# The title bar's buttons.
for name in BUTTONS:
    button = hub.wait_one(PUSH, name)
    if button:
        hub.check(hub.states(button).contains(pyatspi.STATE_FOCUSABLE), f"{name!r} is not focusable")


def shows(name):
    return hub.selected(tabs[name]) and hub.find(PANEL, name)


# Each tab pressed shows its page (the page area is named after its tab) and is the one selected.
for name in TABS[1:] + TABS[:1]:
    hub.press(tabs[name])
    hub.check(hub.wait_until(lambda: shows(name)), f"pressing {name!r} did not show its page")
    others = [n for n in TABS if n != name and hub.selected(tabs[n])]
    hub.check(not others, f"after {name!r}, also selected: {others}")

# From the keyboard: Ctrl+2 opens the second tab, Status.
hub.focus_window()
hub.key("ctrl+2")
hub.check(hub.wait_until(lambda: shows(TABS[1])), "Ctrl+2 did not open Status")

# Nothing a user can act on is nameless (the page itself is named after its tab).
for node in hub.walk(hub.app):
    if node.getRole() in (PUSH, PAGE_TAB, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON) or \
            node.getState().contains(pyatspi.STATE_FOCUSABLE):
        hub.check(node.name.strip() != "", f"a nameless {node.getRoleName()} on the bus")

# The mouse: the title bar moves the window, the bottom-right corner resizes it (by the
# window manager where there is one; here, without one, by the hub itself).
window = hub.window_id()
if hub.check(window, "no X window of the hub"):
    x, y, w, h = hub.geometry(window)
    hub.drag(x + 400, y + 15, x + 460, y + 55)
    hub.check(hub.wait_until(lambda: hub.geometry(window)[:2] == (x + 60, y + 40)),
              f"dragging the title bar moved the window to {hub.geometry(window)[:2]}, wanted {(x + 60, y + 40)}")
    x, y, w, h = hub.geometry(window)
    hub.drag(x + w - 2, y + h - 2, x + w - 102, y + h - 52)
    hub.check(hub.wait_until(lambda: hub.geometry(window)[2:] == (w - 100, h - 50)),
              f"dragging the corner made the window {hub.geometry(window)[2:]}, wanted {(w - 100, h - 50)}")

hub.finish()
