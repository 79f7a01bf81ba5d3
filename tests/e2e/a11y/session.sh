# Shared by the accessibility-bus runners (sourced, not run): a private Xvfb display picked
# with -displayfd, a private D-Bus session with its own runtime folder, and a cleanup that
# stops every process started here, and those the private bus activated, by PID.
#
#   source session.sh
#   a11y_session_start            # exports DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR; sets $work
#   some_program & a11y_track $!  # stopped on exit
#   wait_for FILE PATTERN TENTHS  # waits for a line matching PATTERN

for tool in Xvfb dbus-daemon xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps installs scripts/packages/a11y.txt)"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }

work="$(mktemp -d)"
pids=()

a11y_track() { pids+=("$@"); }

descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
    echo "$child"
  done
}

# The PID of the connection owning a name on a bus; nothing when no one owns it (asking
# this activates nothing).
bus_owner_pid() {
  dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:"$2" 2>/dev/null | awk '{print $2}'
}

# The accessibility bus launcher and its registry were started by our private bus on
# demand and are detached from it: ask the buses who they are.
activated_helpers() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 0
  local launcher a11y
  launcher="$(bus_owner_pid "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus)"
  [ -n "$launcher" ] || return 0
  a11y="$(dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ')"
  [ -n "$a11y" ] && bus_owner_pid "$a11y" org.a11y.atspi.Registry
  descendants "$launcher"
  echo "$launcher"
}

a11y_cleanup() {
  local victims=() p
  victims+=($(activated_helpers))
  # Newest first: the program under test goes before the simulator, the bus and the display.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p=${pids[$i]}
    victims+=($(descendants "$p") "$p")
  done
  for p in "${victims[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  # Activated helpers are not our children: give them a moment, then force.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    local alive=0
    for p in "${victims[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for p in "${victims[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap a11y_cleanup EXIT
trap 'exit 130' INT TERM

# Waits until the file has a line matching the pattern, up to $3 tenths of a second.
wait_for() {
  local i
  for ((i = 0; i < $3; i++)); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

a11y_session_start() {
  # The accessibility bus puts its socket here: private, so parallel runs never meet.
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"

  Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" 2>"$work/xvfb.log" &
  a11y_track $!
  wait_for "$work/display" '[0-9]' 50 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"

  dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
  a11y_track $!
  wait_for "$work/bus" '.' 50 || { echo "D-Bus did not start"; cat "$work/dbus.log"; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
  unset AT_SPI_BUS_ADDRESS
}
