"""The running hub over the accessibility bus, for the scripts run by run_hub_a11y.sh.

    from hub_bus import Hub, PAGE_TAB, PUSH
    hub = Hub()                                   # waits for the hub's application on the bus
    apps = hub.wait_one(PAGE_TAB, hub.t("Программы", "Apps"))
    hub.press(apps)
    hub.check(hub.wait_until(lambda: hub.selected(apps)), "Apps is not selected")
    hub.key("ctrl+2")                             # X keyboard, to the focused window
    hub.sim_post("__sim/scenario", {"name": "outage"})
    hub.finish()                                  # exit code: 0 when no check failed
"""
import json
import os
import ssl
import subprocess
import sys
import time
import urllib.request

import pyatspi
from gi.repository import GLib

PUSH = pyatspi.ROLE_PUSH_BUTTON
PAGE_TAB = pyatspi.ROLE_PAGE_TAB
PAGE_TAB_LIST = pyatspi.ROLE_PAGE_TAB_LIST
PANEL = pyatspi.ROLE_PANEL
LABEL = pyatspi.ROLE_LABEL
CHECK = pyatspi.ROLE_CHECK_BOX
RADIO = pyatspi.ROLE_RADIO_BUTTON

APP_NAME = "Orvik Hub"


def role_name(role):
    return str(role).replace("ROLE_", "").lower()


class Hub:
    def __init__(self, timeout=30.0):
        self.lang = os.environ.get("HUB_LANG", "ru")
        self.en = self.lang == "en"
        self.pid = int(os.environ["HUB_PID"]) if "HUB_PID" in os.environ else None
        self.sim_url = os.environ.get("HUB_SIM_URL", "")
        self.sim_ca = os.environ.get("HUB_SIM_CA", "")
        self.data = os.environ.get("HUB_DATA", "")
        self.failures = []
        self.app = self._find_app(timeout)

    # Texts and checks.
    def t(self, ru, en):
        return en if self.en else ru

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAIL:", what, flush=True)
        return ok

    def finish(self):
        if self.failures:
            print(f"{len(self.failures)} failures", flush=True)
            sys.exit(1)
        print("ok", flush=True)
        sys.exit(0)

    def alive(self):
        if self.pid is None:
            return True
        try:
            os.kill(self.pid, 0)
            return True
        except OSError:
            return False

    # The tree.
    def _find_app(self, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.alive():
                sys.exit("the hub exited before it reached the accessibility bus")
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is not None and app.name == APP_NAME and (self.pid is None or app.get_process_id() == self.pid):
                    return app
            time.sleep(0.1)
        sys.exit("the hub is not on the accessibility bus")

    @staticmethod
    def walk(node):
        try:
            node.clearCache()
        except Exception:
            pass
        yield node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from Hub.walk(child)

    def find(self, role=None, name=None, root=None):
        """Every object below root (the application) with that role and name (None: any)."""
        # Objects of a page being replaced can vanish while the tree is walked: that walk
        # simply starts again.
        for _ in range(20):
            try:
                return [n for n in self.walk(root or self.app)
                        if (role is None or n.getRole() == role) and (name is None or n.name == name)]
            except GLib.GError:
                time.sleep(0.05)
        raise RuntimeError("the accessible tree kept changing under the walk")

    def wait_until(self, predicate, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                result = predicate()
            except GLib.GError:
                result = None
            if result:
                return result
            time.sleep(0.05)
        return None

    def wait_one(self, role, name, timeout=10.0, root=None):
        """The one object with that role and name, waited for; None (and a failed check) else."""
        found = self.wait_until(lambda: (lambda f: f if len(f) == 1 else None)(self.find(role, name, root)), timeout)
        if not found:
            self.check(False, f"no single {role_name(role)} named {name!r} (found {len(self.find(role, name, root))})")
        return found[0] if found else None

    def wait_gone(self, role, name, timeout=10.0):
        return self.wait_until(lambda: not self.find(role, name), timeout) is not None

    @staticmethod
    def children(node):
        node.clearCache()
        return [node.getChildAtIndex(i) for i in range(node.childCount)]

    @staticmethod
    def names(nodes):
        return [n.name for n in nodes]

    @staticmethod
    def text(node):
        """A text object's text, else its name."""
        try:
            t = node.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return node.name

    @staticmethod
    def states(node):
        node.clearCache()
        return node.getState()

    def selected(self, node):
        return self.states(node).contains(pyatspi.STATE_SELECTED)

    def checked(self, node):
        return self.states(node).contains(pyatspi.STATE_CHECKED)

    def enabled(self, node):
        s = self.states(node)
        return s.contains(pyatspi.STATE_ENABLED) and s.contains(pyatspi.STATE_SENSITIVE)

    # Acting.
    def press(self, node, action="Press"):
        act = node.queryAction()
        names = [act.getName(i) for i in range(act.nActions)]
        if not self.check(action in names, f"{node.name!r} has no {action} action ({names})"):
            return
        act.doAction(names.index(action))

    def window_id(self):
        """The X id of the hub's visible window, or None."""
        if self.pid is None:
            return None
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               capture_output=True, text=True).stdout.split()
        return found[-1] if found else None

    @staticmethod
    def geometry(window):
        """(x, y, width, height) of an X window on the screen."""
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                             capture_output=True, text=True, check=True).stdout
        v = dict(line.split("=", 1) for line in out.split())
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    @staticmethod
    def drag(x0, y0, x1, y1):
        """The left mouse button pressed at (x0, y0), moved in steps to (x1, y1), released."""
        steps = 6
        cmd = ["xdotool", "mousemove", "--sync", str(x0), str(y0), "mousedown", "1"]
        for i in range(1, steps + 1):
            cmd += ["sleep", "0.03", "mousemove", "--sync", str(x0 + (x1 - x0) * i // steps),
                    str(y0 + (y1 - y0) * i // steps)]
        cmd += ["sleep", "0.05", "mouseup", "1"]
        subprocess.run(cmd, check=True)

    def focus_window(self):
        """Gives the hub's window the X keyboard focus (there is no window manager)."""
        if self.pid is None:
            return
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], check=False)

    @staticmethod
    def screenshot(path):
        """The X screen (the real window as drawn) as a PNG, to look at."""
        subprocess.run([os.environ.get("ORVIK_SCREEN_GRAB_BIN", "screen_grab"), path], check=True)

    @staticmethod
    def key(*keys):
        """X key names for xdotool, e.g. "Tab", "ctrl+2", "space"."""
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    # The simulator's control API.
    def sim(self, path, body=None, method=None):
        """GET (body None), POST JSON, or another method on the simulator, e.g.
        sim("__sim/faults", method="DELETE"); the decoded JSON answer (or its text)."""
        ctx = ssl.create_default_context(cafile=self.sim_ca)
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.sim_url + path.lstrip("/"), data=data, method=method,
                                     headers={"content-type": "application/json"} if data else {})
        with urllib.request.urlopen(req, context=ctx, timeout=10) as answer:
            raw = answer.read().decode()
        try:
            return json.loads(raw)
        except ValueError:
            return raw

    def sim_post(self, path, body):
        return self.sim(path, body)
