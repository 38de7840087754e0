#!/usr/bin/env bash
# Takes docs/screenshot.png: builds the configurator and the simulated base if needed, serves
# the simulated base on a pseudo-terminal, starts the configurator on it under a virtual X
# server, and lets it save a picture of its window once the base's configuration has arrived.
#   tools/screenshot.sh [OUTPUT.png [TAB]]    (TAB: effects, settings, debug or mapping)
# QT_SCALE_FACTOR (a whole number) takes the picture at that scaling; TAVIK_SCREEN (WIDTHxHEIGHT
# in device pixels) sets the virtual screen's size, TAVIK_APPEARANCE (light or dark) the
# appearance.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs/screenshot.png}")"
tab="${2:-}"
build="${TAVIK_SCREENSHOT_BUILD:-build}"
scale="${QT_SCALE_FACTOR:-1}"

bash tools/deps.sh
if [ ! -x "$build/app/tavik-configurator" ] || [ ! -x "$build/sim/tavik-sim" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIK_BUILD_TESTS=OFF
fi
cmake --build "$build" --target tavik-configurator tavik-sim -j"$(nproc)"

work="$(mktemp -d)"
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

link="$work/tavik-sim-port"
# A fixed seed and a steady stick make the picture the same from run to run.
"$build/sim/tavik-sim" --link "$link" --seed 1 > "$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "tavik-sim did not start" >&2; cat "$work/sim.log" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
# The simulated game loads its effects one after another, 1, 5 and 10 s after a host connects:
# the Debug tab's picture waits for all three (spring, damper, sine).
wait_ms=1500
[ "$tab" = debug ] && wait_ms=11000
# Own settings store, so no saved geometry changes the picture: the window opens at its
# natural size. The screen is large enough that nothing limits that size.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  xvfb-run -a -s "-screen 0 ${TAVIK_SCREEN:-$((2400 * scale))x$((1800 * scale))}x24" \
  "$build/app/tavik-configurator" --port "$link" --screenshot "$out" \
  --screenshot-wait "$wait_ms" ${tab:+--tab "$tab"} \
  ${TAVIK_APPEARANCE:+--appearance "$TAVIK_APPEARANCE"}
echo "Saved $out"
