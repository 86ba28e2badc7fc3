#!/usr/bin/env bash
# Screenshots of the add/modify formula dialog under Xvfb: empty, filled, style 2 without
# the share group, and the balloon of a refused box:
#   tools/screenshot-formula-dialog.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target addmodifyformula_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/addmodifyformula_test" screenshots >/dev/null
ls "$out"/formula-dialog-*.png
