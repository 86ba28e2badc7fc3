#!/usr/bin/env bash
# Screenshots of the pipe sizing tool, the ditch tool and the pipe catalogue editor under Xvfb:
#   tools/screenshot-pipe-tools.sh BUILD_DIR [OUT_DIR]
# Drives the windows through the screenshot mode of their window test program.
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target pipetools_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/pipetools_test" screenshots >/dev/null
ls "$out"/pipe-tool*.png "$out"/ditch-tool*.png "$out"/pipe-info.png
