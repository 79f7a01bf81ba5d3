#!/usr/bin/env bash
# The screen tour end to end: one scenario photographed by the real dev hub, one picture
# per tab, language and width, each as wide as its name says and 800 px high.
# Usage: tour_check.sh SCENARIO TABS...   ($ORVIK_HUB_BIN and $ORVIK_VENDOR_SIM_BIN: the build's)
set -u
scenario=$1
shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$here/../../../scripts/tour" "$out" "$scenario" || exit 1
/usr/bin/python3 - "$out/$scenario" "$@" <<'PY'
import os, struct, sys
folder, tabs = sys.argv[1], sys.argv[2:]
wanted = {f"{t}-{l}-{w}.png" for t in tabs for l in ("ru", "en") for w in (1280, 960, 720, 719, 400)}
found = set(os.listdir(folder))
bad = []
if found != wanted:
    bad.append(f"missing {sorted(wanted - found)}, unexpected {sorted(found - wanted)}")
for name in sorted(found & wanted):
    with open(os.path.join(folder, name), "rb") as f:
        head = f.read(24)
    width, height = struct.unpack(">II", head[16:24])
    if head[:8] != b"\x89PNG\r\n\x1a\n" or (width, height) != (int(name.rsplit("-", 1)[1][:-4]), 800):
        bad.append(f"{name}: {width}x{height}")
print("\n".join(bad) if bad else f"ok: {len(found)} pictures")
sys.exit(1 if bad else 0)
PY
