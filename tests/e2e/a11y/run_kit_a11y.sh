#!/usr/bin/env bash
# Runs the kit probe under a private Xvfb display and a private D-Bus session with the
# accessibility bus on, and drives it with kit_a11y.py.
# Usage: run_kit_a11y.sh PROBE ru|en
# Every process started here (and those the private bus activated) is stopped by PID on exit.
set -u
probe=$1
lang=$2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/session.sh"
a11y_session_start

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$probe" "$lang" >"$work/log" 2>"$work/probe.err" &
a11y_track $!
wait_for "$work/log" '^ready$' 100 || { echo "the probe did not start"; cat "$work/probe.err"; exit 1; }

/usr/bin/python3 "$here/kit_a11y.py" "$lang" "$work/log"
rc=$?
if [ $rc -ne 0 ]; then
  echo "--- probe output"; cat "$work/log"
  echo "--- probe stderr"; tail -n 30 "$work/probe.err"
fi
exit $rc
