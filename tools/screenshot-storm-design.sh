#!/usr/bin/env bash
# Screenshots of 工具 → 设计暴雨 (its three tabs) under Xvfb:
#   tools/screenshot-storm-design.sh BUILD_DIR [OUT_DIR]
# Drives the window through the screenshot mode of its window test program.
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target stormdesign_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/stormdesign_test" screenshots >/dev/null
ls "$out"/storm-table.png "$out"/storm-curves.png "$out"/storm-chicago.png
