#!/usr/bin/env bash
# Screenshots of the window sizes under Xvfb: on screens of 1366 × 768 and 1920 × 1080 the
# maximised sewer line (as it opens and scrolled to its last columns), the row dialog beside
# its row, and the main window maximised in modes 4 and 1; the main window at the display
# scales of 125 % and 150 % (the formula's fraction bar):
#   tools/screenshot-window-sizes.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-shots}
mkdir -p "$out"
cmake --build "$build" --target network_panel_test stormcalc_window_test >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
for size in 1366x768 1920x1080; do
  xvfb-run -a -s "-screen 0 ${size}x24 -dpi 96" "$build/tests/network_panel_test" screen-sizes >/dev/null 2>&1
done
for scale in 1.25 1.5; do
  mkdir -p "$out/scale-$scale"
  PLUVENOR_SCREENSHOT_DIR="$out/scale-$scale" QT_SCALE_FACTOR=$scale \
    xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" "$build/tests/stormcalc_window_test" screenshots >/dev/null 2>&1
done
ls "$out"/network-maximised-*.png "$out"/main-maximised-*.png "$out"/scale-*/mode1.png
