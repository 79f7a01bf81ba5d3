#!/usr/bin/env bash
# Checks a built orvik-hub .deb without installing it: lintian, the metainfo and the desktop
# entry as validators see them, the unpacked tree's layout and, with RUN=1, the hub itself
# started from a temporary root. Prints one line per check and fails non-zero.
#   packaging/check-package.sh PACKAGE.deb [RUN]
set -uo pipefail
deb="$1"
run="${2:-0}"
failures=0
pass() { echo "package: $*"; }
fail() { echo "package: FAILED: $*" >&2; failures=$((failures + 1)); }

work="$(mktemp -d)"
hub_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$hub_pid" ] && kill "$hub_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# lintian: errors fail, the rest is listed.
lintian_out="$(lintian --fail-on error --display-info --tag-display-limit 0 "$deb" 2>&1)"
lintian_rc=$?
errors="$(grep -c '^E:' <<<"$lintian_out")"
warnings="$(grep -c '^W:' <<<"$lintian_out")"
infos="$(grep -c '^I:' <<<"$lintian_out")"
grep -E '^[EWI]:' <<<"$lintian_out" | sed 's/^/  /'
if [ "$lintian_rc" -eq 0 ] && [ "$errors" -eq 0 ]; then
  pass "lintian: no errors, $warnings warnings, $infos infos"
else
  fail "lintian: exit $lintian_rc, $errors errors: $(grep -vE '^[WI]:' <<<"$lintian_out")"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x"; exit 1; }
version="$(dpkg-deb -f "$deb" Version)"
lib="$root/usr/lib/orvik-hub"
desktop="$root/usr/share/applications/orvik-hub.desktop"
metainfo="$root/usr/share/metainfo/orvik-hub.metainfo.xml"

# The layout: the launcher resolves to the program, the module lies beside it.
if [ -L "$root/usr/bin/orvik-hub" ] && [ "$(readlink -f "$root/usr/bin/orvik-hub")" = "$(readlink -f "$lib/OrvikHub")" ] \
   && [ -x "$lib/OrvikHub" ] && [ -f "$lib/data/app.so" ]; then
  pass "layout: usr/bin/orvik-hub -> usr/lib/orvik-hub/OrvikHub, data/app.so beside it"
else
  fail "layout: $(cd "$root" && find . -path ./usr/share -prune -o -print | sort | tr '\n' ' ')"
fi
# The Wine prefix's registry helper, where the build had MinGW to make it.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  if [ -s "$lib/data/orvik-registry.exe" ]; then
    pass "layout: data/orvik-registry.exe for the Wine prefix"
  else
    fail "layout: no data/orvik-registry.exe, so an installed hub cannot install through Wine"
  fi
fi

if out="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$out" ]; then
  pass "desktop-file-validate: orvik-hub.desktop passes"
else
  fail "desktop-file-validate: $out"
fi
if out="$(appstreamcli validate --no-net "$metainfo" 2>&1)"; then
  pass "appstreamcli validate: $(tail -1 <<<"$out" | sed 's/^[^A-Za-z]*//')"
else
  fail "appstreamcli validate: $out"
fi

# What the entries name must exist in the package and agree with each other.
key() { sed -n "s/^$1=//p" "$desktop" | head -1; }
icon="$(key Icon)"
exec_name="$(key Exec | cut -d' ' -f1)"
icons=("$root"/usr/share/icons/hicolor/*/apps/"$icon".png)
if [ -e "${icons[0]}" ] && [ -e "$root/usr/bin/$exec_name" ]; then
  pass "desktop entry: Exec $exec_name and Icon $icon (${#icons[@]} sizes) are in the package"
else
  fail "desktop entry: Exec $exec_name or Icon $icon missing from the package"
fi
launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
release="$(sed -n 's:.*<release version="\([^"]*\)".*:\1:p' "$metainfo")"
if [ "$launchable" = "orvik-hub.desktop" ] && [ "$release" = "${version%%+*}" ]; then
  pass "metainfo: launches orvik-hub.desktop, release $release of package $version"
else
  fail "metainfo: launchable '$launchable', release '$release', package version '$version'"
fi

if [ "$run" != 1 ]; then
  [ "$failures" -eq 0 ] || exit 1
  exit 0
fi

# The unpacked hub runs, in a private network namespace: the package's built-in endpoints
# are the vendor's, and tests reach nothing beyond this machine.
if ! unshare -rn true 2>/dev/null; then
  echo "package: SKIPPED the run of the unpacked hub: no private network namespace here (unshare -rn)"
  [ "$failures" -eq 0 ] || exit 1
  exit 0
fi
isolate=(unshare -rn)
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" XDG_CACHE_HOME="$work/cache"
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset ORVIK_HUB_VENDOR

# start_hub NAME [ENV=VALUE...]: starts the unpacked launcher from / with a fresh
# LOCALAPPDATA; sets hub_pid and data.
start_hub() {
  local name="$1"; shift
  data="$work/$name-data"
  mkdir -p "$data"
  (cd / && exec env LOCALAPPDATA="$data" "$@" "${isolate[@]}" "$root/usr/bin/orvik-hub") \
    >"$work/$name.out" 2>"$work/$name.err" &
  hub_pid=$!
}
# stop_hub NAME: SIGTERM; a clean end is exit 0 or the end by that signal (143).
stop_hub() {
  local name="$1" code
  kill -TERM "$hub_pid" 2>/dev/null
  wait "$hub_pid"; code=$?
  hub_pid=""
  if [ "$code" -eq 0 ] || [ "$code" -eq 143 ]; then
    pass "$name: ended cleanly on SIGTERM"
  else
    fail "$name: ended with $code on SIGTERM; stderr: $(cat "$work/$name.err")"
  fi
}

start_hub offscreen QT_QPA_PLATFORM=offscreen
for _ in $(seq 100); do [ -d "$data/OrvikHub" ] && break; kill -0 "$hub_pid" 2>/dev/null || break; sleep 0.1; done
sleep 3
if kill -0 "$hub_pid" 2>/dev/null && [ -d "$data/OrvikHub" ]; then
  pass "offscreen: the unpacked hub started, made \$LOCALAPPDATA/OrvikHub and stays up"
else
  wait "$hub_pid"; code=$?; hub_pid=""
  fail "offscreen: the unpacked hub did not stay up (exit $code); stderr: $(cat "$work/offscreen.err")"
fi
if [ -n "$hub_pid" ]; then
  # The module and its embedded assets are the unpacked ones, not a build tree's.
  exe="$(readlink "/proc/$hub_pid/exe")"
  if [ "$exe" = "$lib/OrvikHub" ] && grep -qF "$lib/data/app.so" "/proc/$hub_pid/maps"; then
    pass "offscreen: runs $lib/OrvikHub with the module $lib/data/app.so mapped"
  else
    fail "offscreen: runs '$exe'; module mapped: $(grep -o '/[^ ]*app\.so' "/proc/$hub_pid/maps" | sort -u | tr '\n' ' ')"
  fi
  stop_hub offscreen
fi

# Under X the window's class is the desktop entry's StartupWMClass, so docks group them.
if command -v Xvfb >/dev/null && command -v xprop >/dev/null && command -v xdotool >/dev/null; then
  exec 3< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x800x24 2>/dev/null & echo "pid $!")
  read -r _ xvfb_pid <&3
  read -r display <&3 || display=""
  exec 3<&-
  if [ -z "$display" ]; then
    fail "xvfb: no display"
  else
    start_hub xcb DISPLAY=":$display" QT_QPA_PLATFORM=xcb
    window=""
    for _ in $(seq 100); do
      window="$(DISPLAY=":$display" xdotool search --onlyvisible --pid "$hub_pid" 2>/dev/null | head -1)"
      [ -n "$window" ] && break
      kill -0 "$hub_pid" 2>/dev/null || break
      sleep 0.1
    done
    wm_class="$([ -n "$window" ] && DISPLAY=":$display" xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')"
    expected="$(key StartupWMClass)"
    if [ -n "$window" ] && [ "$wm_class" = "$expected" ]; then
      pass "xcb: the window's class is \"$wm_class\", the desktop entry's StartupWMClass"
    else
      fail "xcb: window '${window}' has class '$wm_class', the desktop entry says '$expected'; stderr: $(cat "$work/xcb.err")"
    fi
    [ -n "$hub_pid" ] && kill -0 "$hub_pid" 2>/dev/null && stop_hub xcb
  fi
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
else
  fail "xcb: Xvfb, xprop or xdotool missing (scripts/packages/package.txt)"
fi

[ "$failures" -eq 0 ] || exit 1
