#!/usr/bin/env bash
# Screenshot of the update window showing a newer version's notes, under Xvfb:
#   tools/screenshot-update-window.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target update_window_test >/dev/null
PLUVENOR_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" \
  "$build/tests/update_window_test" upgradeInstallsAndStartsTheNewProgram >/dev/null
ls "$out"/update-window.png
