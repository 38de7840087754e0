#!/usr/bin/env bash
# CPU use of tavik-configurator with the Scope shown (four traces, 10 s window) while
# tavik-sim streams telemetry at 1 kHz, under a virtual X server, beside the floor (`cat`
# draining the same stream) and the configurator without the Scope (Settings tab): CPU time
# over wall time and the ratio to the floor, with peak memory (bench/cpu-live.sh measures).
#   bench/cpu_scope.sh [BUILD_DIR]   (default build; configured RelWithDebInfo if missing;
#   seconds per run: $TAVIK_CPU_SECONDS, default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
TAVIK_BENCH_BUILD="${1:-build}" exec bash bench/cpu-live.sh "${TAVIK_CPU_SECONDS:-20}" \
  floor scope settings
