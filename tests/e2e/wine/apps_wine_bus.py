#!/usr/bin/python3
"""The Apps tab of the real hub on Linux, through Wine, against the simulator's real stand-in
Inno Setup installers: a failing installer leaves its error and Dismiss; Install → progress →
"… is installed" → version and Open → Open runs the program (its marker appears) → a newer
catalog (no update of the hub itself is offered) → Check for updates → Update → the new
version → expand → Remove → confirm → not installed; an admin release installs without a
prompt. Run by run_hub_a11y.sh with
HUB_SIM_INSTALLERS set."""
import glob
import os
import shutil
import sys
import time

import pyatspi
from hub_bus import Hub, LABEL, PUSH

LIST_ITEM = pyatspi.ROLE_LIST_ITEM

if shutil.which("wine") is None:
    print("SKIP: Wine is not installed (./scripts/deps installs scripts/packages/win32.txt)", flush=True)
    sys.exit(77)

hub = Hub()
t = hub.t
started = time.monotonic()


def showing(node):
    return hub.states(node).contains(pyatspi.STATE_SHOWING)


def row(product):
    rows = [n for n in hub.find(LIST_ITEM) if n.name == product or n.name.startswith(product + ", ")]
    return rows[0] if len(rows) == 1 else None


def row_label(product):
    r = row(product)
    return r.name if r else ""


def button(product, names):
    """The shown push button of a row whose name is one of names."""
    r = row(product)
    if not r:
        return None
    found = [b for b in hub.find(PUSH, root=r) if b.name in names and showing(b)]
    return found[0] if found else None


def wait_label(product, wanted, timeout):
    ok = hub.wait_until(lambda: wanted(row_label(product)), timeout)
    return hub.check(ok, f"{product}: row stayed {row_label(product)!r}")


def signature_requests():
    return len(hub.sim("__sim/requests?endpoint=signature")["requests"])


def check_for_updates():
    before = signature_requests()
    check = hub.wait_one(PUSH, t("Проверить обновления", "Check for updates"), 20)
    if check:
        hub.press(check)
    hub.check(hub.wait_until(lambda: signature_requests() > before, 15), "Check for updates fetched nothing")
    # The button is disabled while the refresh runs; once it is back the new catalog is in.
    if check:
        hub.wait_until(lambda: hub.enabled(check), 15)
    time.sleep(0.5)


def press_row_button(product, names, timeout=20):
    b = hub.wait_until(lambda: button(product, names), timeout)
    if hub.check(b is not None, f"{product}: no {names} button (row {row_label(product)!r})"):
        hub.press(b)
    return b is not None


def prefix_files(pattern):
    return glob.glob(os.path.join(hub.data, "wine", "drive_c", pattern))


NOTES, VPN, ID = "OrvikNotes", "OrvikVPN", "Orvik ID"
INSTALL, OPEN, UPDATE = t("Установить", "Install"), t("Открыть", "Open"), t("Обновить", "Update")
DISMISS, REMOVE = t("Понятно", "Dismiss"), t("Удалить", "Remove")
NOT_INSTALLED = t("не установлена", "not installed")

hub.check(hub.wait_until(lambda: row(NOTES), 30), "no OrvikNotes row")
hub.check(INSTALL in [b.name for b in hub.find(PUSH, root=row(NOTES)) if showing(b)],
          f"with Wine the rows offer Install: {row_label(NOTES)!r}")

# A failing installer: the scenario (failing_id.json) makes the stand-in of Orvik ID exit
# with 5. This first install also prepares the hub's Wine prefix.
press_row_button(ID, [INSTALL])
failed = t("Установка не удалась (код 5)", "Installation failed (code 5)")
wait_label(ID, lambda label: failed in label, 60)
if press_row_button(ID, [DISMISS]):
    wait_label(ID, lambda label: NOT_INSTALLED in label, 10)
hub.check(not prefix_files("users/*/AppData/Local/Programs/Orvik ID"), "the failing installer installed something")
print(f"failing installer checked after {time.monotonic() - started:.1f} s", flush=True)

# Install → progress → toast → version and Open. The download waits a moment first, so that
# the progress is there to be seen.
hub.sim_post("__sim/faults", {"endpoint": "files", "kind": "delay", "delayMs": 1500, "times": 1})
press_row_button(NOTES, [INSTALL])
saw_progress = hub.wait_until(lambda: t("Установка", "Installing") in row_label(NOTES) or
                              t("Загрузка", "Downloading") in row_label(NOTES), 15)
hub.check(saw_progress, f"no progress in the row: {row_label(NOTES)!r}")
toast = t("OrvikNotes установлена", "OrvikNotes is installed")
hub.check(hub.wait_until(lambda: [n for n in hub.find() if toast in n.name], 30), f"no {toast!r} toast")
wait_label(NOTES, lambda label: "2.1.0" in label and NOT_INSTALLED not in label, 15)
hub.check(hub.wait_until(lambda: button(NOTES, [OPEN]), 10), f"no Open in the row: {row_label(NOTES)!r}")

# Open runs the program through Wine: its marker appears beside it.
press_row_button(NOTES, [OPEN])
marker = "users/*/AppData/Local/Programs/OrvikNotes/launched.txt"
hub.check(hub.wait_until(lambda: prefix_files(marker), 30), "Open did not run the program")

# A newer catalog: Check for updates → Update → the new version.
hub.sim_post("__sim/scenario", {"name": "updates"})
check_for_updates()
wait_label(NOTES, lambda label: "2.2.0" in label, 15)
# The catalog offers Orvik Hub 1.1.0 too, but the hub never updates itself through Wine.
self_update = [t("Hub обновится последним и откроется снова.", "Hub updates last and reopens."),
               t("Hub закроется и откроется снова", "Hub will close and reopen")]
offers = [n for n in hub.find() if any(text in n.name for text in self_update) and showing(n)]
hub.check(not offers, f"the hub offers to update itself through Wine: {[n.name for n in offers]}")
press_row_button(NOTES, [UPDATE])
wait_label(NOTES, lambda label: "2.2.0" in label and "2.1.0" not in label and "→" not in label, 60)
hub.check(hub.wait_until(lambda: button(NOTES, [OPEN]), 10), f"no Open after the update: {row_label(NOTES)!r}")

# Expand → Remove → confirm → not installed.
notes_row = row(NOTES)
if notes_row:
    hub.press(notes_row)
hub.check(hub.wait_until(lambda: button(NOTES, [REMOVE]), 10), "the expanded row shows no Remove")
press_row_button(NOTES, [REMOVE])
confirm = hub.wait_until(lambda: [b for b in hub.find(PUSH, REMOVE) if showing(b) and
                                  not (row(NOTES) and b in hub.find(PUSH, root=row(NOTES)))], 10)
if hub.check(bool(confirm), "no confirmation with Remove"):
    hub.press(confirm[-1])
wait_label(NOTES, lambda label: NOT_INSTALLED in label, 60)
hub.check(not prefix_files(marker), "the program's folder outlived the removal")

# An admin release: installed per machine without any prompt.
press_row_button(VPN, [INSTALL])
wait_label(VPN, lambda label: "3.9.0" in label and NOT_INSTALLED not in label, 60)
hub.check(prefix_files("Program Files/OrvikVPN/OrvikVPN.exe"), "the admin release is not in Program Files")
hub.check(hub.alive(), "the hub exited")

print(f"done after {time.monotonic() - started:.1f} s", flush=True)
hub.finish()
