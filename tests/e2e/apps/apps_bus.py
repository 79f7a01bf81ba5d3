#!/usr/bin/python3
"""The Apps and News tabs of the real hub over the accessibility bus, against the simulator's
catalog: the rows in catalog order with their status in words, a row opened with its toggle
action, the signature line and "Check for updates", the News items newest first; with the
catalog refused at the first start, the error, the empty state and "Retry".
Run by run_hub_a11y.sh; APPS_CASE names what the simulator serves (default, updates, refused)."""
import os
import re

import pyatspi
from hub_bus import Hub, LABEL, PAGE_TAB, PANEL, PUSH

hub = Hub()
t = hub.t
case = os.environ.get("APPS_CASE", "default")
LIST = pyatspi.ROLE_LIST
ITEM = pyatspi.ROLE_LIST_ITEM

# The simulator's catalogs: (name, Windows version, installer bytes, changelog ru, en).
PROGRAMS = {
    "default": [("Orvik Tweak", "2.3.1", 4823117, "Исправлена настройка DNS после выхода из спящего режима",
                 "Fixed the DNS setup after waking from sleep"),
                ("OrvikVPN", "3.8.2", 28412906, "Новый протокол маскировки трафика", "A new traffic camouflage protocol"),
                ("Orvik Mail", "1.12.0", 15734552, "Папки можно перетаскивать", "Folders can be dragged around"),
                ("Orvik ID", "1.4.3", 6213447, None, None),
                ("OrvikNotes", "2.1.0", 12905331, "Поиск по вложениям", "Search in attachments")],
}
PROGRAMS["updates"] = [PROGRAMS["default"][0],
                       ("OrvikVPN", "3.9.0", 29107334, "Серверы в Казахстане и Армении",
                        "Servers in Kazakhstan and Armenia"),
                       PROGRAMS["default"][2], PROGRAMS["default"][3],
                       ("OrvikNotes", "2.2.0", 13220918, "Общие блокноты", "Shared notebooks")]
PROGRAMS["refused"] = PROGRAMS["default"]

RU_MONTHS = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября", "октября",
             "ноября", "декабря"]
EN_MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
             "November", "December"]


def date(iso):
    y, m, d = (int(x) for x in iso.split("-"))
    return t(f"{d} {RU_MONTHS[m - 1]} {y}", f"{EN_MONTHS[m - 1]} {d}, {y}")


# Newest first; the preferred platform (Windows) first on the same day.
NEWS = {
    "default": [("Orvik Hub 1.0.1", "2026-12-15", "Windows"), ("OrvikVPN 3.8.2", "2026-12-09", "Windows"),
                ("OrvikVPN 3.8.1", "2026-12-05", "Android"), ("OrvikNotes 2.1.0", "2026-12-01", "Windows"),
                ("Orvik Tweak 2.3.1", "2026-11-28", "Windows"), ("Orvik Mail 1.12.0", "2026-11-14", "Windows"),
                ("Orvik ID 1.4.3", "2026-10-30", "Windows"), ("Orvik ID 1.4.0", "2026-10-21", "Android")],
    "updates": [("Orvik Hub 1.1.0", "2026-12-19", "Windows"), ("OrvikVPN 3.9.0", "2026-12-18", "Windows"),
                ("OrvikNotes 2.2.0", "2026-12-17", "Windows"), ("OrvikVPN 3.8.1", "2026-12-05", "Android"),
                ("Orvik Tweak 2.3.1", "2026-11-28", "Windows"), ("Orvik Mail 1.12.0", "2026-11-14", "Windows"),
                ("Orvik ID 1.4.3", "2026-10-30", "Windows"), ("Orvik ID 1.4.0", "2026-10-21", "Android")],
}
NEWS["refused"] = NEWS["default"]


def size(n):
    mb = f"{n / 1048576:.1f}"
    return t(mb.replace(".", ",") + " МБ", mb + " MB")


def rows():
    lists = hub.find(LIST, t("Программы", "Apps"))
    return [n for n in hub.walk(lists[0]) if n.getRole() == ITEM] if len(lists) == 1 else []


def labels():
    return [hub.text(n) for n in hub.find(LABEL)]


def open_tab(name):
    tab = hub.wait_one(PAGE_TAB, name)
    if tab:
        hub.press(tab)
        hub.check(hub.wait_until(lambda: hub.selected(tab) and hub.find(PANEL, name)), f"{name!r} did not open")


def catalog_requests():
    return len(hub.sim("__sim/requests?endpoint=catalog")["requests"])


apps = t("Программы", "Apps")
if case == "refused":
    # The first start: the catalog fails its check, nothing is cached.
    refused = t("Каталог не прошёл проверку подписи, установка отключена", "The catalog failed signature check, installs are disabled")
    hub.check(hub.wait_until(lambda: any(l.startswith(refused) for l in labels()), 20),
              f"no refusal under the title: {labels()}")
    hub.check(t("Каталог пока не загружен", "The catalog is not loaded yet") in labels(), "no empty state")
    hub.check(not rows(), "rows without a catalog")
    retry = hub.wait_one(PUSH, t("Повторить", "Retry"))
    # The vendor publishes a good catalog; "Retry" brings the rows.
    hub.sim_post("__sim/scenario", {"name": "default"})
    if retry:
        hub.press(retry)
    hub.check(hub.wait_until(lambda: len(rows()) == 5, 20), "Retry did not bring the rows")
    hub.check(hub.wait_until(lambda: not any(hub.states(b).contains(pyatspi.STATE_SHOWING)
                                             for b in hub.find(PUSH, t("Повторить", "Retry")))),
              "the empty state stayed")

programs = PROGRAMS[case]
hub.check(hub.wait_until(lambda: len(rows()) == len(programs), 20), f"rows on the bus: {hub.names(rows())}")
names = hub.names(rows())
# The installer in force decides the status words: none on this platform (the rows say where
# each program runs), or the Windows installer through Wine (nothing installed in its prefix).
wine = bool(names) and not names[0].endswith(t("для Windows", "for Windows"))
if wine:
    wanted = [f"{n}, " + t("не установлена · ", "not installed · ") + size(b) for n, _, b, _, _ in programs]
else:
    wanted = [f"{n}, " + t("для Windows", "for Windows") for n, _, _, _, _ in programs]
hub.check(names == wanted, f"rows {names}, wanted {wanted}")
for item in rows():
    hub.check(hub.states(item).contains(pyatspi.STATE_FOCUSABLE), f"row {item.name!r} is not focusable")
    hub.check(hub.states(item).contains(pyatspi.STATE_EXPANDABLE), f"row {item.name!r} is not expandable")
installs = hub.find(PUSH, t("Установить", "Install"))
hub.check(len(installs) == (len(programs) if wine else 0), f"{len(installs)} Install buttons")

# Opening the VPN row shows what is new in its release.
vpn = [r for r in rows() if r.name.startswith("OrvikVPN,")]
if hub.check(len(vpn) == 1, "no OrvikVPN row"):
    _, version, _, ru_line, en_line = programs[1]
    hub.press(vpn[0], "Toggle")
    hub.check(hub.wait_until(lambda: hub.states(vpn[0]).contains(pyatspi.STATE_EXPANDED)), "the row did not open")
    hub.check(hub.wait_until(lambda: t("Что нового в ", "What is new in ") + version in labels()),
              f"no 'what is new' for {version}: {labels()}")
    hub.check(t(ru_line, en_line) in labels(), "the changelog line is missing")
    hub.press(vpn[0], "Toggle")
    hub.check(hub.wait_until(lambda: not hub.states(vpn[0]).contains(pyatspi.STATE_EXPANDED)), "the row did not close")

# The subtitle, the signature line, and "Check for updates" fetching the catalog again.
checked = re.compile(t(r"(Установлено 0 из 5\. )?Каталог проверен .+\.$", r"(0 of 5 installed\. )?Catalog checked .+\.$"))
hub.check(hub.wait_until(lambda: any(checked.match(l) for l in labels())), f"no 'catalog checked' line: {labels()}")
hub.check(t("Каталог подписан ключом Orvik, каждый файл сверяется по SHA256 перед установкой.",
            "The catalog is signed with the Orvik key, every file is checked by SHA256 before installing.") in labels(),
          "no signature line")
hub.check(not any(l.startswith(t("Доступно обновлений", "Updates available")) for l in labels()),
          "an update block with nothing installed")
check = hub.wait_one(PUSH, t("Проверить обновления", "Check for updates"))
if check:
    before = catalog_requests()
    hub.press(check)
    hub.check(hub.wait_until(lambda: catalog_requests() > before), "Check for updates fetched nothing")
    hub.check(hub.wait_until(lambda: hub.enabled(check)), "Check for updates stayed off")
    hub.check(len(rows()) == len(programs), "the rows changed after a refresh")

# Nothing a user can act on is nameless, shown or not (screen readers list hidden objects too).
for node in hub.walk(hub.app):
    if node.getRole() in (PUSH, ITEM) or node.getState().contains(pyatspi.STATE_FOCUSABLE):
        hub.check(node.name.strip() != "", f"a nameless {node.getRoleName()} on the Apps page")

# News, newest first.
open_tab(t("Новости", "News"))
want = [f"{title}, {date(d)} · {platform}" for title, d, platform in NEWS[case]]
got = lambda: [n.name for n in hub.find(ITEM)]
hub.check(hub.wait_until(lambda: got() == want), f"news {got()}, wanted {want}")
hub.check(t("Что изменилось в программах Orvik.", "What changed in Orvik apps.") in labels(), "no News subtitle")
open_tab(apps)
hub.finish()
