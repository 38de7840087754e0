#!/usr/bin/env bash
# What the live view costs beside the floor, in one run: tavik-configurator against tavik-sim
# streaming telemetry at 1 kHz under a virtual X server, on each tab, with no telemetry, and
# with the Scope shown; each as CPU time over wall time (user + system, from /proc) and as a
# ratio to the floor, with its peak memory. The floor is `cat` draining the same 1 kHz stream
# from the same kind of pseudo-terminal: the least any reader of the stream can spend.
#   bench/cpu-live.sh [SECONDS] [WHAT...]   (default 20 s after a 6 s warm-up; WHAT is any of
#   floor effects settings debug mapping idle scope, default all; build directory:
#   $TAVIK_BENCH_BUILD or build)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
what=("$@")
[ ${#what[@]} -eq 0 ] && what=(floor effects settings debug mapping idle scope)
build="${TAVIK_BENCH_BUILD:-build}"
warmup=6

bash tools/deps.sh > /dev/null
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIK_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target tavik-configurator tavik-sim -j"$(nproc)" > /dev/null

work="$(mktemp -d)"
sim=""
app=""
cleanup() {
  for f in "$work"/pid-*; do [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null || true; done
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ticks="$(getconf CLK_TCK)"
# CPU ticks (user + system) of a process; the command name may hold spaces.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
floor_pct=""

link=""
start_sim() { # start_sim NAME RATE: the simulated base on a new pseudo-terminal, at $link
  # (not called in a subshell: the caller must know the simulator's process to end it)
  link="$work/port-$1"
  "$build/sim/tavik-sim" --link "$link" --rate "$2" --seed 1 > "$work/sim-$1.log" 2>&1 &
  sim=$!
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  [ -e "$link" ] || { echo "tavik-sim did not start" >&2; exit 1; }
}

stop_sim() {
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  sim=""
}

report() { # report NAME PID: measures PID for the run's seconds and prints one line
  local name="$1" pid="$2" t0 c0 t1 c1 peak
  t0="$(date +%s.%N)"
  c0="$(cpu_ticks "$pid")"
  sleep "$seconds"
  c1="$(cpu_ticks "$pid")"
  t1="$(date +%s.%N)"
  peak="$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
  local pct
  pct="$(awk -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.2f", 100 * c / hz / (t1 - t0) }')"
  [ "$name" = floor ] && floor_pct="$pct"
  awk -v name="$name" -v pct="$pct" -v floor="$floor_pct" -v kb="$peak" -v s="$seconds" \
    'BEGIN { ratio = (floor > 0) ? sprintf("%5.1f x floor", pct / floor) : "   (no floor)";
             printf "%-9s %6.2f %% of one core  %s  peak memory %6.1f MB  (%d s)\n",
                    name, pct, ratio, kb / 1024, s }'
}

run_floor() {
  start_sim floor 1000
  # A raw line without echo, as the configurator's serial port sets it.
  stty -F "$link" raw -echo 2> /dev/null || true
  cat "$link" > /dev/null &
  local pid=$!
  echo "$pid" > "$work/pid-floor"
  sleep "$warmup"
  report floor "$pid"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  stop_sim
}

run_app() { # run_app NAME RATE OPTIONS...
  local name="$1" rate="$2"
  shift 2
  start_sim "$name" "$rate"
  # The wrapper records the configurator's own process id before it replaces itself.
  HOME="$work/home-$name" XDG_CONFIG_HOME="$work/home-$name/.config" \
    xvfb-run -a -s "-screen 0 1920x1200x24" \
    sh -c 'echo $$ > "$0"; exec "$@"' \
    "$work/pid-$name" "$build/app/tavik-configurator" --port "$link" "$@" \
    > "$work/app-$name.log" 2>&1 &
  app=$!
  for _ in $(seq 100); do [ -s "$work/pid-$name" ] && break; sleep 0.1; done
  local pid
  pid="$(cat "$work/pid-$name")"
  # Connected, configuration read, window drawn: then measure.
  sleep "$warmup"
  report "$name" "$pid"
  kill "$pid" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  rm -f "$work/pid-$name"
  stop_sim
}

echo "tavik-configurator against tavik-sim --rate 1000 under xvfb-run, ${seconds} s each after" \
  "${warmup} s; $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"
for w in "${what[@]}"; do
  case "$w" in
    floor) run_floor ;;
    effects | settings | debug | mapping) run_app "$w" 1000 --tab "$w" ;;
    idle) run_app idle 0 --tab settings ;;
    scope) run_app scope 1000 --scope ;;
    *) echo "unknown: $w (floor effects settings debug mapping idle scope)" >&2; exit 2 ;;
  esac
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
