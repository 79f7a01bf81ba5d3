#!/usr/bin/python3
"""The owner's whole path in the real hub over the accessibility bus, with a scripted browser
(browser/xdg-open first on PATH) and a private Secret Service: five taps on the version line,
"Sign in as someone else" refused, "Sign in as owner" opens the Server tab with the
simulator's figures, a unit restarted, the IP changed through both confirmations (or refused
for a low balance), and signing out leaves Settings with no Server tab. Run by
run_hub_a11y.sh with OWNER_SCENARIO naming the simulator's scenario."""
import os

from hub_bus import PAGE_TAB
from server_bus import ScreenHub

hub = ScreenHub()
t = hub.t
low = os.environ.get("OWNER_SCENARIO") == "low-balance"
SETTINGS, SERVER = t("Настройки", "Settings"), t("Сервер", "Server")
hub.start_keyring()
if not hub.open_tab(SETTINGS):
    hub.finish()

# Five quick taps on the version line, over the bus.
version = hub.version_line()
for _ in range(5):
    hub.press(version)
if not hub.button(t("Вход владельца", "Owner sign-in")):
    hub.finish()

if not low:
    # Someone else's account: refused with the admin API's text; no Server tab.
    hub.sign_in("other")
    hub.wait_label(t("Этот аккаунт не владелец.", "This account is not the owner."))
    hub.check(SERVER not in hub.tab_names(), "a Server tab for someone else")

# The owner.
hub.sign_in("owner")
hub.check(hub.wait_until(lambda: SERVER in hub.tab_names(), 20),
          f"no Server tab after the sign-in; browser: {hub.browser_log()!r}")
hub.wait_label(t("Вы вошли как владелец. Раздел «Сервер» открыт.", "Signed in as the owner. The Server section is open."))
hub.wait_label(t("Владелец: ", "Owner: ") + "Андрей Орлов")
hub.check(hub.selected(hub.wait_one(PAGE_TAB, SETTINGS)), "the sign-in changed the tab")
stored = os.path.join(hub.data, "owner.session")
hub.check(hub.wait_until(lambda: os.path.exists(stored)), "the session was not sealed with the private Secret Service")

if not hub.open_tab(SERVER):
    hub.finish()
hub.wait_label("185.112.83.41")
hub.wait_label(t("Подключение OrvikVPN", "OrvikVPN connection"))
hub.wait_label(t("Баланс play2go", "play2go balance"))

if low:
    hub.wait_label(t("35 ₽", "35 ₽"))
    change = hub.button(t("Сменить", "Change"))
    hub.press(change)
    hub.wait_label(t("На балансе play2go не хватает средств: 35 ₽ из 150 ₽.",
                     "Not enough on the play2go balance: 35 ₽ of 150 RUB."))
    hub.check(t("Сменить IP сервера?", "Change the server IP?") not in hub.labels(), "a dialog for a low balance")
else:
    # Restart one unit, confirmed in the dialog.
    vpn = t("Подключение OrvikVPN", "OrvikVPN connection")
    hub.press(hub.button(t("Перезапустить", "Restart"), vpn))
    hub.wait_label(t("Перезапустить службу?", "Restart the service?"))
    hub.press(hub.button(t("Перезапустить", "Restart"), ""))
    hub.wait_label(t("Служба «Подключение OrvikVPN» перезапущена", "The OrvikVPN connection service was restarted"))

    # Change the IP through both confirmations; the new address replaces the old one.
    hub.press(hub.button(t("Сменить", "Change")))
    hub.wait_label(t("Сменить IP сервера?", "Change the server IP?"))
    hub.press(hub.button(t("Продолжить", "Continue")))
    hub.wait_label(t("Списать деньги?", "Charge the account?"))
    hub.press(hub.button(t("Да, списать 150 ₽", "Yes, charge 150 RUB")))
    done = hub.wait_label_starting(t("IP сменён: 185.112.83.41 → ", "The IP was changed: 185.112.83.41 → "), 20)
    new_ip = done.split("→ ")[-1].split(".")[:4]
    new_ip = ".".join(new_ip)
    hub.check(new_ip.startswith("185."), f"no new address in {done!r}")
    hub.wait_label(new_ip)
    hub.check(hub.wait_until(lambda: "185.112.83.41" not in hub.labels()), "the old address is still shown")

# Signing out: the Server tab goes, Settings stays.
if hub.open_tab(SETTINGS):
    hub.press(hub.button(t("Выйти", "Sign out")))
    hub.check(hub.wait_until(lambda: SERVER not in hub.tab_names()), "the Server tab stayed after signing out")
    hub.check(hub.selected(hub.wait_one(PAGE_TAB, SETTINGS)), "Settings is not shown after signing out")
    hub.check(not os.path.exists(stored), "the stored session outlived the sign-out")
hub.finish()
