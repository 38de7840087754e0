#!/usr/bin/env bash
# The accessibility walk of the window (atspi_walk.py) with what it needs around it: a virtual
# X server, the simulated base on a pseudo-terminal and a private session bus, whose D-Bus
# activation starts the accessibility bus.
#   atspi-walk.sh BUILD_DIR [GOAL]
# Exit status 77 (skipped) only when the accessibility bus cannot start.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
goal="${2:-0.95}"
python=/usr/bin/python3   # Debian's, which has pyatspi
for tool in Xvfb dbus-run-session "$python"; do
  command -v "$tool" > /dev/null || { echo "$tool is missing; tools/deps.sh installs it"; exit 1; }
done
"$python" -c 'import pyatspi' 2> /dev/null \
  || { echo "python3-pyatspi is missing; tools/deps.sh installs it"; exit 1; }

work="$(mktemp -d)"
xvfb="" sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2> /dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display; -noreset keeps it up between clients.
Xvfb -displayfd 3 -noreset -screen 0 1366x768x24 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

link="$work/port"
"$build/sim/tavik-sim" --link "$link" --seed 1 > "$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
[ -e "$link" ] || { echo "tavik-sim did not start"; cat "$work/sim.log"; exit 1; }

unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
timeout 120 dbus-run-session -- "$python" "$here/atspi_walk.py" \
  "$build/app/tavik-configurator" "$link" "$goal"
