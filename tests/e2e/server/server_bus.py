"""Helpers of the Settings and Server bus tests, on top of tests/e2e/hub/hub_bus.py."""
import os
import subprocess
import time

import pyatspi
from hub_bus import Hub, LABEL, PAGE_TAB, PANEL, PUSH

LINK = pyatspi.ROLE_LINK


class ScreenHub(Hub):
    def __init__(self):
        super().__init__()
        self.work = os.path.dirname(os.path.dirname(self.data))
        self._keyring = None

    def labels(self):
        return [n.name for n in self.find(LABEL)]

    def wait_label(self, text, timeout=15.0):
        return self.check(self.wait_until(lambda: text in self.labels(), timeout), f"no text {text!r} on screen")

    def wait_label_starting(self, prefix, timeout=15.0):
        found = self.wait_until(lambda: [t for t in self.labels() if t.startswith(prefix)], timeout)
        self.check(found, f"no text starting {prefix!r} on screen")
        return found[0] if found else ""

    def open_tab(self, name):
        tab = self.wait_one(PAGE_TAB, name, timeout=20)
        if not tab:
            return False
        self.press(tab)
        return self.check(self.wait_until(lambda: self.selected(tab) and self.find(PANEL, name)),
                          f"the {name!r} page did not open")

    def tab_names(self):
        return self.names(self.find(PAGE_TAB))

    def version_line(self):
        found = self.wait_until(lambda: [n for n in self.find(PUSH) if n.name.startswith("Orvik Hub")])
        self.check(found and len(found) == 1, "no single pressable version line")
        return found[0] if found else None

    def button(self, name, description=None, timeout=10.0):
        """The one push button of that name (and accessible description, when given)."""
        def one():
            found = [n for n in self.find(PUSH, name) if description is None or n.description == description]
            return found if len(found) == 1 else None
        found = self.wait_until(one, timeout)
        self.check(found, f"no single button {name!r} ({description!r})")
        return found[0] if found else None

    def browser_choice(self, choice):
        with open(os.path.join(self.work, "browser.choice"), "w") as f:
            f.write(choice)

    def browser_log(self):
        try:
            with open(os.path.join(self.work, "browser.log")) as f:
                return f.read()
        except OSError:
            return ""

    def start_keyring(self):
        """A private, unlocked Secret Service on the hub's private session bus."""
        home = os.path.join(self.work, "keyring")
        os.makedirs(home, exist_ok=True)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "share"))
        env.pop("DISPLAY", None)
        self._keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         env=env)
        self._keyring.stdin.write(b"orvik-test")
        self._keyring.stdin.close()
        end = time.monotonic() + 10
        while time.monotonic() < end:
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.freedesktop.secrets"], capture_output=True, text=True)
            if "boolean true" in r.stdout:
                return True
            time.sleep(0.05)
        return self.check(False, "the private Secret Service did not start")

    def stop_keyring(self):
        if self._keyring and self._keyring.poll() is None:
            self._keyring.terminate()
            try:
                self._keyring.wait(5)
            except subprocess.TimeoutExpired:
                self._keyring.kill()
                self._keyring.wait()

    def finish(self):
        self.stop_keyring()
        super().finish()

    def sign_in(self, choice):
        """Presses "Owner sign-in" with the scripted browser answering as `choice`."""
        self.browser_choice(choice)
        button = self.button(self.t("Вход владельца", "Owner sign-in"))
        if button:
            self.press(button)
        return button
