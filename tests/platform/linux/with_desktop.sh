#!/usr/bin/env bash
# Runs a test program on a private desktop: its own D-Bus session with the fake tray host
# and notification server (fake_desktop), its own Xvfb display, its own runtime directory.
# Usage: with_desktop.sh FAKE_DESKTOP PROGRAM [ARGS...]
set -euo pipefail
if [ -z "${ORVIK_IN_DESKTOP:-}" ]; then
  export ORVIK_IN_DESKTOP=1
  exec dbus-run-session -- bash "$0" "$@"
fi
fake="$1"
shift
scratch="$(mktemp -d)"
xvfb=""
desktop=""
cleanup() {
  for pid in $desktop $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

# A display number nobody else uses, chosen by Xvfb itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
if [ ! -s "$scratch/display" ]; then
  echo "with_desktop: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -1 "$scratch/display")"
export QT_QPA_PLATFORM=xcb

"$fake" >"$scratch/fake.log" 2>&1 &
desktop=$!
for _ in $(seq 1 100); do
  grep -q '^ready' "$scratch/fake.log" 2>/dev/null && break
  sleep 0.05
done
if ! grep -q '^ready' "$scratch/fake.log"; then
  echo "with_desktop: the fake desktop did not start" >&2
  cat "$scratch/fake.log" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
