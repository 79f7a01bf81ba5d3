#!/usr/bin/env bash
# Runs the real hub against the vendor simulator under a private Xvfb display and a private
# D-Bus session with the accessibility bus on, and drives it with a Python script.
#
# Usage: run_hub_a11y.sh SCENARIO LANG SCRIPT.py [NAME=VALUE...]
#   SCENARIO  the simulator's scenario (default, outage, status-down, updates, low-balance,
#             auto, or a JSON file)
#   LANG      ru or en, written into the hub's settings.json before it starts
#   NAME=VALUE  extra environment for the hub and the script (HUB_SIM_INSTALLERS=DIR also
#             makes the simulator serve the stand-in installers of DIR)
# The binaries: $ORVIK_HUB_BIN, $ORVIK_VENDOR_SIM_BIN and $ORVIK_SCREEN_GRAB_BIN (CTest sets
# them), else build/dev/.
# The script gets HUB_LANG, HUB_PID, HUB_LOG (the hub's stderr), HUB_DATA (its data folder),
# HUB_SIM_URL and HUB_SIM_CA (the simulator's base URL and CA, for its /__sim/ control API);
# tests/e2e/hub/hub_bus.py reads them.
# Every process started here (and those the private bus activated) is stopped by PID on exit.
set -u
scenario=$1
lang=$2
script=$3
shift 3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
hub="${ORVIK_HUB_BIN:-$root/build/dev/OrvikHub}"
sim="${ORVIK_VENDOR_SIM_BIN:-$root/build/dev/vendor-sim}"
export ORVIK_SCREEN_GRAB_BIN="${ORVIK_SCREEN_GRAB_BIN:-$root/build/dev/screen_grab}"
for f in "$hub" "$sim"; do
  [ -x "$f" ] || { echo "missing $f (build the dev preset)"; exit 1; }
done
source "$here/../a11y/session.sh"
a11y_session_start

for assignment in "$@"; do
  export "$assignment"
done

# HUB_SIM_INSTALLERS=DIR (an assignment above): the simulator serves real stand-in installers.
sim_args=()
[ -n "${HUB_SIM_INSTALLERS:-}" ] && sim_args=(--installers "$HUB_SIM_INSTALLERS")
"$sim" --scenario "$scenario" --port 0 --vendor-file "$work/vendor.json" "${sim_args[@]}" >"$work/sim.out" 2>"$work/sim.err" &
a11y_track $!
wait_for "$work/sim.out" '^ready [0-9]' 100 || { echo "the simulator did not start"; cat "$work/sim.err"; exit 1; }
port="$(sed -n 's/^ready \([0-9][0-9]*\)$/\1/p' "$work/sim.out")"
export HUB_SIM_URL="https://localhost:$port/"
export HUB_SIM_CA="$(sed -n 's/^ *"\(\/[^"]*\.pem\)"$/\1/p' "$work/vendor.json")"

# Everything the hub keeps or touches stays in the work folder: its data directory, the
# desktop's config and data folders (autostart entries), the temp folder (local sockets).
export HUB_DATA="$work/local/OrvikHub"
mkdir -p "$HUB_DATA" "$work/config" "$work/share" "$work/cache" "$work/tmp"
printf '{\n  "locale": "%s"\n}' "$lang" >"$HUB_DATA/settings.json"
export HUB_LANG="$lang"
export HUB_LOG="$work/hub.err"

LOCALAPPDATA="$work/local" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" \
  XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp" ORVIK_HUB_VENDOR="$work/vendor.json" \
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$hub" >"$work/hub.out" 2>"$HUB_LOG" &
export HUB_PID=$!
a11y_track $HUB_PID

PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" /usr/bin/python3 "$script"
rc=$?
if [ $rc -ne 0 ]; then
  echo "--- hub stderr"; tail -n 30 "$HUB_LOG"
  echo "--- simulator stderr"; tail -n 10 "$work/sim.err"
fi
exit $rc
