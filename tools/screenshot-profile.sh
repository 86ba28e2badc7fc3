#!/usr/bin/env bash
# Screenshots of the sewer line of mode 4 with a branched line after 初算 and its window
# 纵断面图 under Xvfb:
#   tools/screenshot-profile.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target profile_view_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/profile_view_test" screenshots >/dev/null 2>&1
ls "$out"/profile-*.png
