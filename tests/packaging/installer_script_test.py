#!/usr/bin/env python3
"""The Windows installer script agrees with the code it installs.

No Inno Setup compiler runs here, so the script is read as text: its sections, entries and
preprocessor defines, with the {#Name} references expanded. Usage: installer_script_test.py ROOT
"""

import json
import re
import sys
import unittest
from pathlib import Path

ROOT = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
SCRIPT = ROOT / "installer/windows/orvik-hub.iss"

GUID = r"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"
HEX = r"0x([0-9A-Fa-f]{1,8})"


def read(relative):
    return (ROOT / relative).read_text(encoding="utf-8")


class InnoScript:
    """Sections of an .iss file: [Setup] as a dict, the others as lists of entries."""

    def __init__(self, text):
        self.defines = {}
        self.sections = {}
        section = None
        logical = ""
        for raw in text.splitlines():
            line = logical + raw.strip()
            if line.endswith("\\"):
                logical = line[:-1].rstrip() + " "
                continue
            logical = ""
            if not line or line.startswith(";"):
                continue
            if line.startswith("#"):
                m = re.match(r'#define\s+(\w+)\s+"([^"]*)"\s*$', line)
                if m:
                    self.defines[m.group(1)] = m.group(2)
                continue
            m = re.match(r"\[(\w+)\]$", line)
            if m:
                section = m.group(1)
                self.sections.setdefault(section, [])
                continue
            if section is not None:
                self.sections[section].append(self.expand(line))
        self.setup = {}
        for line in self.sections.get("Setup", []):
            key, _, value = line.partition("=")
            self.setup[key.strip()] = value.strip()

    def expand(self, text):
        return re.sub(r"\{#(\w+)\}", lambda m: self.defines.get(m.group(1), m.group(0)), text)

    def entries(self, section):
        """Entries of a section as dicts of parameter to value, quotes removed."""
        out = []
        for line in self.sections.get(section, []):
            entry = {}
            for m in re.finditer(r'(\w+):\s*("(?:[^"]|"")*"|[^;]*)', line):
                value = m.group(2).strip()
                if value.startswith('"'):
                    value = value[1:-1].replace('""', '"')
                entry[m.group(1)] = value
            out.append(entry)
        return out


def normalised_guid(text):
    return text.strip().strip("{}").upper()


def activator_guids(source):
    """GUIDs a C++ source names as the toast activator: a GUID literal (string or GUID
    structure) within the statement of a name that says "activator". Other GUIDs, such as
    the interface ids of hand-declared COM interfaces, are not taken."""
    found = []
    for statement in re.split(r";", source):
        names = re.findall(r"\b\w*[Aa]ctivator\w*\b", statement)
        if not names:
            continue
        for m in re.finditer(GUID, statement):
            found.append(m.group(0).upper())
        for m in re.finditer(
            HEX + r"\s*,\s*" + HEX + r"\s*,\s*" + HEX + r"\s*,\s*\{?\s*" + r"\s*,\s*".join([HEX] * 8), statement
        ):
            g = [int(x, 16) for x in m.groups()]
            found.append(
                "%08X-%04X-%04X-%02X%02X-%s" % (g[0], g[1], g[2], g[3], g[4], "".join("%02X" % b for b in g[5:]))
            )
    return found


def notification_sources():
    base = ROOT / "platform/win32"
    return {p: p.read_text(encoding="utf-8", errors="replace") for p in sorted(base.rglob("*")) if p.suffix in (".h", ".cpp")}


def catalog_hub_products():
    """The product "hub" of every simulator catalog that lists it: the vendor's catalog
    entry whose appId the self-update looks up."""
    hubs = []
    for path in sorted((ROOT / "tools/vendor-sim/scenarios").glob("*.json")):
        products = json.loads(path.read_text(encoding="utf-8")).get("catalog", {}).get("products", [])
        hubs += [(path.name, p["windows"]) for p in products if p.get("id") == "hub" and "windows" in p]
    return hubs


class ActivatorScan(unittest.TestCase):
    """The scan of the notification code finds the activator and nothing else."""

    def test_forms_of_the_activator_and_unrelated_guids(self):
        cases = [
            ('constexpr wchar_t kToastActivatorClsid[] = L"{D9B4B785-6369-421B-82CD-B7618D41583D}";', ["D9B4B785-6369-421B-82CD-B7618D41583D"]),
            ('const char* activatorGuid = "d9b4b785-6369-421b-82cd-b7618d41583d";', ["D9B4B785-6369-421B-82CD-B7618D41583D"]),
            ("const GUID kActivator = {0xD9B4B785, 0x6369, 0x421B, {0x82, 0xCD, 0xB7, 0x61, 0x8D, 0x41, 0x58, 0x3D}};",
             ["D9B4B785-6369-421B-82CD-B7618D41583D"]),
            ('const IID IID_IToastNotifier = {0x75927B93, 0x03F3, 0x41EC, {0x91, 0xD3, 0x6E, 0x5B, 0xAC, 0x1B, 0x38, 0xE7}};', []),
            ('L"{75927B93-03F3-41EC-91D3-6E5BAC1B38E7}"; // next to an activator comment', []),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(activator_guids(source), expected)


class InstallerScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.iss = InnoScript(SCRIPT.read_text(encoding="utf-8"))
        cls.hub_exe = cls.iss.defines.get("HubExe")

    def shortcut(self):
        shortcuts = [e for e in self.iss.entries("Icons") if e.get("Filename") == "{app}\\" + str(self.hub_exe)]
        self.assertEqual(len(shortcuts), 1, "one Start-menu shortcut to the hub")
        return shortcuts[0]

    def test_app_id_is_the_one_of_the_catalogs_hub(self):
        raw = self.iss.setup.get("AppId", "")
        self.assertTrue(raw.startswith("{{"), "an AppId in braces must open with {{ (Inno Setup's escape)")
        app_id = raw[1:]
        self.assertRegex(app_id, r"^\{[0-9A-F-]{36}\}$", "upper-case GUID in braces, as the catalog requires")
        hubs = catalog_hub_products()
        self.assertTrue(hubs, "no catalog under tools/vendor-sim/scenarios lists the product hub")
        for name, windows in hubs:
            with self.subTest(catalog=name):
                self.assertEqual(windows["appId"], app_id, "the self-update reads " + windows["appId"] + "_is1")

    def test_executable_name_agrees_with_the_build_and_the_catalog(self):
        self.assertEqual(self.hub_exe, "OrvikHub.exe")
        self.assertRegex(read("runner/windows/CMakeLists.txt"), r"add_executable\(OrvikHub\s+WIN32")
        self.assertIn('VALUE "OriginalFilename", "OrvikHub.exe"', read("runner/windows/OrvikHub.rc.in"))
        for name, windows in catalog_hub_products():
            with self.subTest(catalog=name):
                self.assertEqual(windows["exe"], self.hub_exe, "the hub is launched as InstallLocation + exe")
        self.assertEqual(self.iss.setup.get("UninstallDisplayIcon"), "{app}\\" + self.hub_exe)
        self.shortcut()

    def test_version_comes_from_the_executables_version_block(self):
        text = SCRIPT.read_text(encoding="utf-8")
        self.assertRegex(text, r'#define ProductVersion GetStringFileInfo\(HubExePath, "ProductVersion"\)')
        self.assertRegex(text, r"#define HubExePath AddBackslash\(StageDir\) \+ HubExe")
        self.assertIsNone(re.search(r"\b\d+\.\d+\.\d+\b", text), "no version written into the script")
        self.assertEqual(self.iss.setup.get("AppVersion"), "{#AppVersion}", "the preprocessor's, from the executable")
        # The version block carries the one version text of the build.
        self.assertIn('VALUE "ProductVersion", "@ORVIK_VERSION_TEXT@"', read("runner/windows/OrvikHub.rc.in"))
        self.assertIn('set(ORVIK_VERSION_TEXT "${ORVIK_VERSION}+${ORVIK_BUILD_NUMBER}")', read("CMakeLists.txt"))

    def test_shortcut_carries_the_identity_of_the_notifications(self):
        entry = self.shortcut()
        self.assertEqual(entry.get("AppUserModelID"), "Orvik.OrvikHub")
        clsid = normalised_guid(entry.get("AppUserModelToastActivatorCLSID", ""))
        self.assertRegex(clsid, "^" + GUID + "$")
        sources = notification_sources()
        guids = {g for text in sources.values() for g in activator_guids(text)}
        self.assertTrue(
            guids,
            "no toast activator GUID found in platform/win32 (the notification code that holds it is not "
            "merged into this tree): the shortcut's CLSID " + clsid + " cannot be checked",
        )
        self.assertEqual(guids, {clsid}, "the shortcut and the notification code name different activators")
        self.assertTrue(
            any('"Orvik.OrvikHub"' in text for text in sources.values()),
            "the notification code in platform/win32 does not name the AUMID Orvik.OrvikHub",
        )

    def test_install_mode_fits_the_switches_of_the_self_update(self):
        setup = self.iss.setup
        switches = read("core/install/windows_installer.cpp")
        self.assertEqual(setup.get("PrivilegesRequired"), "lowest", "per user by default")
        self.assertIn("/CURRENTUSER", switches)
        self.assertIn("commandline", setup.get("PrivilegesRequiredOverridesAllowed", "").split(),
                      "/CURRENTUSER and /ALLUSERS are refused unless command-line overrides are allowed")
        self.assertIn("dialog", setup.get("PrivilegesRequiredOverridesAllowed", "").split(), "all users from the wizard")
        self.assertTrue(setup.get("DefaultDirName", "").startswith("{autopf}\\"), "the local programs folder per user")
        self.assertIn("x64compatible", setup.get("ArchitecturesInstallIn64BitMode", ""),
                      "machine-wide entries in the 64-bit view, where the hub looks first")
        for key in ("CloseApplications", "RestartApplications"):
            with self.subTest(key=key):
                self.assertEqual(setup.get(key), "yes")
        # The silent restart listens for the very switch the hub passes.
        self.assertIn('QStringLiteral("/RESTARTAPPLICATIONS")', switches)
        self.assertIn("'/RESTARTAPPLICATIONS'", "\n".join(self.iss.sections.get("Code", [])))
        restarts = [e for e in self.iss.entries("Run") if e.get("Check") == "RestartRequested"]
        self.assertEqual(len(restarts), 1)
        self.assertEqual(restarts[0].get("Filename"), "{app}\\" + self.hub_exe)

    def uninstall_step(self):
        code = "\n".join(self.iss.sections.get("Code", []))
        m = re.search(r"procedure CurUninstallStepChanged\(.*?\nend;", code, re.S)
        self.assertIsNotNone(m, "no CurUninstallStepChanged in [Code]")
        self.assertIn("usPostUninstall", m.group(0))
        # Pascal string concatenation of literals, as the compiler would join them.
        return re.sub(r"'\s*\+\s*'", "", m.group(0))

    def test_uninstall_removes_the_autostart_value(self):
        autostart = read("features/settings/autostart_win.cpp")
        run_key = re.search(r'runKey = QStringLiteral\("([^"]+)"\)', autostart).group(1).replace("\\\\", "\\")
        value_name = re.search(r'valueName = QStringLiteral\("([^"]+)"\)', autostart).group(1)
        deletes = re.findall(r"RegDeleteValue\(HKCU, '([^']*)', '([^']*)'\)", self.uninstall_step())
        self.assertIn((run_key, value_name), deletes)

    def test_uninstall_removes_the_toast_registration(self):
        step = self.uninstall_step()
        deleted = set(re.findall(r"RegDeleteKeyIncludingSubkeys\(HKCU, '([^']*)'\)", step))
        aumid = self.iss.defines["AppUserModelId"]
        clsid = "{" + normalised_guid(self.iss.defines["ToastActivatorClsid"]) + "}"
        self.assertIn("Software\\Classes\\AppUserModelId\\" + aumid, deleted)
        self.assertIn("Software\\Classes\\CLSID\\" + clsid, deleted)


if __name__ == "__main__":
    unittest.main(verbosity=2)
