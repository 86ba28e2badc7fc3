#!/usr/bin/env bash
# Screenshots of 导出SWMM under Xvfb: mode 4 with a calculated 5-segment line (the toolbar's
# last button), the dialog of the design storm, and the input file written:
#   tools/screenshot-swmm-export.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target swmm_export_window_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/swmm_export_window_test" screenshots >/dev/null
ls "$out"/swmm-*
