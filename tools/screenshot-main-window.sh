#!/usr/bin/env bash
# Screenshots of the main window under Xvfb, one per mode (and mode 3 with a ditch):
#   tools/screenshot-main-window.sh BUILD_DIR [OUT_DIR]
# Drives the window through the screenshot mode of the window test program.
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target stormcalc_window_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/stormcalc_window_test" screenshots >/dev/null
ls "$out"/*.png
