#!/usr/bin/env bash
# Renders docs/profiles-tray.png and docs/profiles-dialog.png: the tray's menu of --tray and the
# Manage profiles dialog with sample profiles, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
build="${1:-build-screenshot}"
build_target "$build" profiles-screenshot
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" \
  "$build/tests/app/profiles-screenshot" docs
