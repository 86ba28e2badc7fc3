#!/usr/bin/env bash
# Screenshots of the views around the main window under Xvfb: the area window beside the
# main window (with a fixture picture), the about box and a formula picture:
#   tools/screenshot-auxiliary-views.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target auxiliary_views_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/auxiliary_views_test" screenshots >/dev/null 2>&1
ls "$out"/area-beside-main.png "$out"/about.png "$out"/formula-picture.png
