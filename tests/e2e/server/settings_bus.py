#!/usr/bin/python3
"""The Settings screen of the real hub over the accessibility bus: every row, switch, segment,
the version line and the site link named in the language of settings.json; a switch saves at
once; choosing the other language relabels the whole window; Tab reaches the version line and
five Space presses there reveal the owner line. Run by run_hub_a11y.sh."""
import json
import os

import pyatspi
from hub_bus import CHECK, PAGE_TAB, RADIO
from server_bus import LINK, ScreenHub

hub = ScreenHub()
t = hub.t
if not hub.open_tab(t("Настройки", "Settings")):
    hub.finish()

ROWS = [t("Язык", "Language"), t("Запускать при входе в систему", "Start when I log in"),
        t("Проверять обновления", "Check for updates"), t("Сообщать о сбоях", "Notify about outages")]
for row in ROWS:
    hub.wait_label(row)
hub.wait_label(t("Программы и новости экосистемы Orvik.", "Apps and news of the Orvik ecosystem."))
for name in ["Русский", "English"] + [f"{h} {t('ч', 'h')}" for h in (1, 3, 6, 12, 24)]:
    node = hub.wait_one(RADIO, name)
    if node:
        hub.check(hub.states(node).contains(pyatspi.STATE_FOCUSABLE), f"{name!r} is not focusable")
hub.check(hub.checked(hub.wait_one(RADIO, t("Русский", "English"))), "the language in force is not selected")
hub.check(hub.checked(hub.wait_one(RADIO, t("6 ч", "6 h"))), "6 h is not selected by default")
switches = {n.name: n for n in hub.find(CHECK)}
for name in (ROWS[1], ROWS[3]):
    hub.check(name in switches, f"no switch named {name!r} (switches: {list(switches)})")
version = hub.version_line()
hub.check(version is not None and version.name == "Orvik Hub 1.0.1", f"version line {version and version.name!r}")
links = hub.find(LINK)
hub.check(len(links) == 1 and links[0].name == "localhost", f"site link: {hub.names(links)}")
hub.check(not [n for n in hub.find(name=t("Вход владельца", "Owner sign-in")) if hub.states(n).contains(pyatspi.STATE_SHOWING)],
          "the owner line shows without taps")

# A switch saves at once.
notify = switches.get(ROWS[3])
if notify:
    was = hub.checked(notify)
    hub.press(notify)
    hub.check(hub.wait_until(lambda: hub.checked(notify) != was), "the notify switch did not move")

    def saved():
        with open(os.path.join(hub.data, "settings.json")) as f:
            return json.load(f).get("notifyIncidents") == (not was)
    hub.check(hub.wait_until(saved), "notifyIncidents was not saved")

# The other language relabels the whole window at once, tabs included.
other = "English" if not hub.en else "Русский"
hub.press(hub.wait_one(RADIO, other))
flip = (lambda ru, en: ru) if hub.en else (lambda ru, en: en)
hub.check(hub.wait_until(lambda: flip("Настройки", "Settings") in hub.tab_names()),
          f"tabs after the switch: {hub.tab_names()}")
for ru, en in [("Язык", "Language"), ("Проверять обновления", "Check for updates"),
               ("Сообщать о сбоях", "Notify about outages")]:
    hub.wait_label(flip(ru, en))
hub.check(hub.wait_until(lambda: hub.find(RADIO, flip("1 ч", "1 h"))), "the hour segments were not relabelled")
with open(os.path.join(hub.data, "settings.json")) as f:
    hub.check(json.load(f).get("locale") == ("en" if not hub.en else "ru"), "the language was not saved")

# From the keyboard: Tab reaches the version line, five Space presses reveal the owner line.
hub.focus_window()
version = hub.version_line()
focused = False
for _ in range(40):
    hub.key("Tab")
    if hub.wait_until(lambda: version and hub.states(version).contains(pyatspi.STATE_FOCUSED), 0.15):
        focused = True
        break
if hub.check(focused, "Tab never reached the version line"):
    for _ in range(5):
        hub.key("space")
    owner = hub.wait_until(lambda: [n for n in hub.find(name=flip("Вход владельца", "Owner sign-in"))
                                    if hub.states(n).contains(pyatspi.STATE_SHOWING)])
    hub.check(owner, "five Space presses on the version line did not show the owner line")
hub.finish()
