#!/usr/bin/env bash
# Decompiles the host's compiled Windows resources and checks what Windows relies on.
set -u
windres="$1"; res="$2"; manifest="$3"
rc="$("$windres" -J coff -i "$res" -O rc)" || { echo "cannot decompile $res"; exit 1; }
fail=0
check() { if ! grep -qF -- "$2" <<<"$rc"; then echo "missing: $1"; fail=1; fi; }
check "icon group 101" '101 14 /* RT_GROUP_ICON */'
check "nine icon images" '9 3 /* RT_ICON */'
check "manifest" '1 24 /* RT_MANIFEST */'
check "numeric version" 'FILEVERSION 1, 0, 1, 2'
for v in '"CompanyName", "Orvik"' '"FileDescription", "Orvik Hub"' '"ProductName", "Orvik Hub"' \
         '"InternalName", "OrvikHub"' '"OriginalFilename", "OrvikHub.exe"' \
         '"FileVersion", "1.0.1+2"' '"ProductVersion", "1.0.1+2"'; do
  check "$v" "VALUE $v"
done
# The manifest itself must be well-formed XML with the three settings.
python3 - "$manifest" <<'PY' || fail=1
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
text = ET.tostring(root, encoding="unicode")
for want in ('level="asInvoker"', '>PerMonitorV2<', '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'):
    if want not in text:
        print("manifest lacks", want); sys.exit(1)
PY
# The icon sizes of group 101.
python3 - "$(dirname "$manifest")/../../assets/app.ico" <<'PY' || fail=1
import sys, struct
data = open(sys.argv[1], "rb").read()
_, kind, count = struct.unpack_from("<HHH", data)
sizes = sorted((data[6 + 16 * i] or 256) for i in range(count))
want = [16, 20, 24, 32, 40, 48, 64, 128, 256]
bpp = {struct.unpack_from("<H", data, 6 + 16 * i + 6)[0] for i in range(count)}
if kind != 1 or sizes != want or bpp != {32}:
    print("app.ico sizes", sizes, "bpp", bpp); sys.exit(1)
PY
[ $fail -eq 0 ] && echo "Windows resources: OK"
exit $fail
