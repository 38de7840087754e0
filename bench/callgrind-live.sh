#!/usr/bin/env bash
# Instructions the running configurator spends per telemetry message, counted by callgrind
# (stable where CPU time on a shared machine is not): tavik-configurator under valgrind against
# tavik-sim under xvfb-run; counting starts after the warm-up and stops SECONDS later. Prints
# the instructions per second and per message of the stream, and the costliest functions
# (inclusive), so the profile behind a figure can be read.
#   bench/callgrind-live.sh WHAT [SECONDS] [RATE]   (WHAT: effects settings debug mapping scope;
#   default 20 s at 1000 messages a second; build directory: $TAVIK_BENCH_BUILD or build;
#   the profile is kept as $TAVIK_CALLGRIND_OUT or callgrind-live.out)
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:?usage: bench/callgrind-live.sh effects|settings|debug|mapping|scope [SECONDS] [RATE]}"
seconds="${2:-20}"
rate="${3:-1000}"
build="${TAVIK_BENCH_BUILD:-build}"
out="${TAVIK_CALLGRIND_OUT:-callgrind-live.out}"
# Under valgrind the start (connection, configuration read, first paint) takes a while.
warmup="${TAVIK_CALLGRIND_WARMUP:-120}"

command -v valgrind > /dev/null || { echo "valgrind is needed" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIK_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target tavik-configurator tavik-sim -j"$(nproc)" > /dev/null

work="$(mktemp -d)"
sim=""
app=""
cleanup() {
  [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null || true
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

link="$work/port"
"$build/sim/tavik-sim" --link "$link" --rate "$rate" --seed 1 > "$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "tavik-sim did not start" >&2; exit 1; }

options=(--tab "$what")
[ "$what" = scope ] && options=(--scope)
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  xvfb-run -a -s "-screen 0 1920x1200x24" \
  bash -c 'echo $$ > "$0"; exec valgrind --tool=callgrind --instr-atstart=no \
    --callgrind-out-file="$1" "$2" --port "$3" "${@:4}"' \
  "$work/pid" "$work/cg.out" "$build/app/tavik-configurator" "$link" "${options[@]}" \
  > "$work/app.log" 2>&1 &
app=$!
for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
pid="$(cat "$work/pid")"
sleep "$warmup"
callgrind_control -i on "$pid" > /dev/null
t0="$(date +%s.%N)"
sleep "$seconds"
callgrind_control -d "$pid" > /dev/null
t1="$(date +%s.%N)"
callgrind_control -i off "$pid" > /dev/null
kill "$pid" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""
# The dump asked for above (the one at exit holds only the tear-down, counted while off).
dump="$(ls "$work"/cg.out.* 2> /dev/null | head -1)"
[ -n "$dump" ] || { echo "no profile was dumped" >&2; exit 1; }
cp "$dump" "$out"
total="$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')"
# Messages decoded while counting: the calls of DataPacket::applyTelemetry in the profile (names
# are written once, then by their number).
messages="$(awk '
  match($0, /\(([0-9]+)\) DataPacket::applyTelemetry/) { split(substr($0, RSTART + 1), a, ")"); id = a[1] }
  /^cfn=/ { want = (id != "" && index($0, "cfn=(" id ")") == 1) ; next }
  /^calls=/ { if (want) { split($0, c, "[= ]"); n += c[2] } want = 0 }
  END { print n + 0 }' "$out")"
awk -v ir="$total" -v t0="$t0" -v t1="$t1" -v n="$messages" -v what="$what" \
  'BEGIN { wall = t1 - t0;
           printf "%s: %.0f instructions in %.1f s = %.1f M/s, %d messages", what, ir, wall, ir / wall / 1e6, n;
           if (n > 0) printf ", %.0f per message", ir / n;
           printf "\n" }'
callgrind_annotate --inclusive=yes "$out" 2>/dev/null | sed -n '/file:function/,$p' | sed -n '2,40p' \
  | cut -c1-150
