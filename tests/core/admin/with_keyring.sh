#!/usr/bin/env bash
# Runs a test program inside a private D-Bus session with its own unlocked gnome-keyring
# (a throw-away home), so the Secret Service path is exercised without touching the user's.
set -euo pipefail
if [ -z "${ORVIK_IN_KEYRING:-}" ]; then
  export ORVIK_IN_KEYRING=1
  exec dbus-run-session -- bash "$0" "$@"
fi
scratch="$(mktemp -d)"
keyring=""
trap '[ -z "$keyring" ] || { kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null; }; rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
# The daemon reads the new keyring's password from standard input; a throw-away one.
# Kept in the foreground as our own child, so it is ended and reaped here.
printf 'orvik-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.05
done
status=0
"$@" || status=$?
exit "$status"
