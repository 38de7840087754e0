#!/usr/bin/env bash
# Takes the pictures of the window on small screens and in the dark appearance (each through
# tools/screenshot.sh, against the simulated base):
#   docs/window-1366x768.png        a 1366 x 768 laptop screen
#   docs/window-1920x1200-2x.png    200 % scaling on a 1920 x 1200 screen (960 x 600 logical)
#   docs/dark-settings.png, docs/dark-effects.png   the Settings and Effects tabs in dark
#   tools/screenshot-fit.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
outdir="$(realpath -m "${1:-docs}")"
TAVIK_SCREEN=1366x768 bash tools/screenshot.sh "$outdir/window-1366x768.png" settings
TAVIK_SCREEN=1920x1200 QT_SCALE_FACTOR=2 \
  bash tools/screenshot.sh "$outdir/window-1920x1200-2x.png" settings
for tab in settings effects; do
  TAVIK_SCREEN=1366x768 TAVIK_APPEARANCE=dark bash tools/screenshot.sh "$outdir/dark-$tab.png" "$tab"
done
