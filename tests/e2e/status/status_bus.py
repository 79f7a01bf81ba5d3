#!/usr/bin/python3
"""The Status tab of the real hub over the accessibility bus, against the simulator.
STATUS_CASE picks what is driven (run by run_hub_a11y.sh with the matching scenario):
  outage   the verdict and the services in order; the check from this network with the
           report switch on: one line per service and exactly one report at the simulator
  quiet    the check with the report switch off: the lines, and no report at all; pressed
           from the keyboard
  down     the first showing has no data: the unavailable block and "Try again", which
           loads the page once the status service is back
"""
import os
import time

import pyatspi
from hub_bus import Hub, CHECK, LABEL, PANEL, PAGE_TAB, PUSH

LIST = pyatspi.ROLE_LIST
ITEM = pyatspi.ROLE_LIST_ITEM

hub = Hub()
t = hub.t
case = os.environ.get("STATUS_CASE", "outage")
STATUS = t("Состояние", "Status")
DASH = " — "


def open_status():
    tab = hub.wait_one(PAGE_TAB, STATUS, 20)
    if not tab:
        hub.finish()
    hub.press(tab)
    page = hub.wait_until(lambda: (lambda p: p[0] if p else None)(hub.find(PANEL, STATUS)))
    if not hub.check(page, "the Status page did not show"):
        hub.finish()
    return page


def items(list_name):
    lists = hub.find(LIST, list_name)
    return [n.name for n in hub.children(lists[0]) if n.getRole() == ITEM] if lists else []


def reports():
    return hub.sim("__sim/reports")["reports"]


def label_shown(text):
    return any(n.name == text for n in hub.find(LABEL, text) if hub.states(n).contains(pyatspi.STATE_SHOWING))


def check_lines(expected):
    """Waits for the result lines: one per service, in probe order, "opens" / "does not open"."""
    results = t("Результаты проверки", "Check results")
    want = [name + DASH + (t("открывается", "opens") if ok else t("не открывается", "does not open"))
            for name, ok in expected]
    got = hub.wait_until(lambda: (lambda i: i if i == want else None)(items(results)), 30)
    hub.check(got, f"result lines {items(results)}, wanted {want}")
    button = hub.wait_one(PUSH, t("Проверить ещё раз", "Check again"))
    hub.check(button is not None, "the check button does not read Check again after a check")


SERVICES = {
    "site": t("Сайт Orvik", "Orvik website"),
    "id": t("Orvik ID", "Orvik ID"),
    "vpn-connect": t("Подключение к OrvikVPN", "OrvikVPN connection"),
    "vpn-pay": t("Оплата OrvikVPN", "OrvikVPN payment"),
    "notes-sync": t("Синхронизация OrvikNotes", "OrvikNotes sync"),
    "tg-proxy": t("Прокси Telegram", "Telegram proxy"),
}
ORDER = ["site", "id", "vpn-connect", "vpn-pay", "notes-sync", "tg-proxy"]

if case == "outage":
    page = open_status()
    title = t("Подключение к OrvikVPN не открывается из России", "OrvikVPN connection cannot be opened from Russia")
    hub.check(hub.wait_until(lambda: label_shown(title), 20), f"no verdict {title!r}")
    services = t("Сервисы", "Services")
    rows = hub.wait_until(lambda: (lambda i: i if len(i) == 6 else None)(items(services)))
    if hub.check(rows, f"service rows: {items(services)}"):
        down = DASH.join([SERVICES["tg-proxy"], t("не работает", "down"), t("не проверяется", "not checked"),
                          t("нет", "none")])
        hub.check(rows[0] == down, f"first row {rows[0]!r}, wanted {down!r}")
        hub.check(rows[1].startswith(SERVICES["vpn-connect"] + DASH + t("работает", "working") + DASH +
                                     t("заблокировано", "blocked") + DASH), f"second row {rows[1]!r}")
        hub.check(rows[2].startswith(SERVICES["notes-sync"] + DASH + t("медленно", "slow")), f"third row {rows[2]!r}")
    strip = hub.find(LIST, None)
    hub.check(any(n.name.startswith(t("30 дней: без сбоев ", "30 days: ")) for n in strip), "no 30-day strip label")

    hub.sim("__sim/reports", method="DELETE")
    switch = hub.wait_one(CHECK, t("Отправить анонимный отчёт", "Send an anonymous report"))
    if switch:
        hub.check(not hub.checked(switch), "reporting is on before the user chose it")
        hub.press(switch, "Toggle")
        hub.check(hub.wait_until(lambda: hub.checked(switch)), "the report switch did not turn on")
    check = hub.wait_one(PUSH, t("Проверить из моей сети", "Check from my network"))
    if check:
        hub.press(check)
    check_lines([(SERVICES[s], s not in ("vpn-connect", "tg-proxy")) for s in ORDER])
    hub.check(hub.wait_until(lambda: label_shown(t("Отчёт отправлен, спасибо", "Report sent, thank you")), 15),
              "no 'report sent' line")
    got = reports()
    hub.check(len(got) == 1, f"{len(got)} reports at the simulator, wanted 1")
    if got:
        sent = got[0]["report"]
        hub.check([(r["serviceId"], r["ok"]) for r in sent["results"]] ==
                  [(s, s not in ("vpn-connect", "tg-proxy")) for s in ORDER], f"report results {sent['results']}")
    time.sleep(1)
    hub.check(len(reports()) == 1, "a second report arrived")

elif case == "quiet":
    page = open_status()
    hub.check(hub.wait_until(lambda: label_shown(t("Все сервисы работают", "All services are working")), 20),
              "no all-working verdict")
    hub.sim("__sim/reports", method="DELETE")
    switch = hub.wait_one(CHECK, t("Отправить анонимный отчёт", "Send an anonymous report"))
    hub.check(switch is not None and not hub.checked(switch), "the report switch is not there, or on")
    check = hub.wait_one(PUSH, t("Проверить из моей сети", "Check from my network"))
    if check:
        # From the keyboard: the button takes the focus, Enter presses it.
        hub.focus_window()
        check.queryComponent().grabFocus()
        hub.check(hub.wait_until(lambda: hub.states(check).contains(pyatspi.STATE_FOCUSED)),
                  "the check button did not take the focus")
        hub.key("Return")
    check_lines([(SERVICES[s], True) for s in ORDER])
    time.sleep(1.5)
    hub.check(reports() == [], f"reports arrived with the switch off: {reports()}")
    hub.check(not label_shown(t("Отчёт отправлен, спасибо", "Report sent, thank you")), "a report line shows")

elif case == "down":
    page = open_status()
    heading = t("Сервис состояния пока недоступен", "The status service is not available yet")
    hub.check(hub.wait_until(lambda: label_shown(heading), 30), f"no heading {heading!r}")
    retry = hub.wait_one(PUSH, t("Повторить", "Try again"))
    hub.check(not hub.find(PUSH, t("Обновить", "Refresh")) or
              not any(hub.states(n).contains(pyatspi.STATE_SHOWING) for n in hub.find(PUSH, t("Обновить", "Refresh"))),
              "the Refresh button shows without data")
    hub.sim_post("__sim/scenario", {"name": "default"})
    if retry:
        hub.press(retry)
    hub.check(hub.wait_until(lambda: label_shown(t("Все сервисы работают", "All services are working")), 30),
              "Try again did not load the page once the service was back")
    hub.check(not label_shown(heading), "the unavailable block stays after a good load")

else:
    hub.check(False, f"unknown STATUS_CASE {case!r}")

hub.finish()
