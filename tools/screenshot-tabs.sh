#!/usr/bin/env bash
# Takes docs/tab-effects.png, docs/tab-settings.png and docs/tab-mapping.png, and the same at
# 200 % scaling as docs/*-2x.png (tools/screenshot.sh, one picture per tab and scale).
#   tools/screenshot-tabs.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
outdir="$(realpath -m "${1:-docs}")"
for scale in 1 2; do
  suffix=""
  [ "$scale" = 2 ] && suffix="-2x"
  for tab in effects settings mapping; do
    QT_SCALE_FACTOR="$scale" bash tools/screenshot.sh "$outdir/tab-$tab$suffix.png" "$tab"
  done
done
