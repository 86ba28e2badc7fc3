#!/usr/bin/env bash
# Screenshots of the sewer line under Xvfb: mode 4 with a calculated 8-segment line of
# pipes and both ditch kinds, the row dialog in each layout, the maximised table, and the
# line marked as needing calculation after a segment moved (in the window and maximised)
# with the question 输出结果 asks then:
#   tools/screenshot-network.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target network_panel_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/network_panel_test" screenshots >/dev/null
ls "$out"/network-*.png
