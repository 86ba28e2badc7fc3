#!/bin/sh
# Writes the nine parameter help pictures as PNG files to look at them:
#   tools/screenshot-help-pictures.sh BUILD_DIR [OUT_DIR]
# BUILD_DIR is a configured build folder; OUT_DIR defaults to /tmp (help-1.png ... help-9.png).
set -eu
build=${1:?usage: $0 BUILD_DIR [OUT_DIR]}
out=${2:-/tmp}
mkdir -p "$out"
cmake --build "$build" --target myhint_test
MYHINT_SAVE_DIR=$out QT_QPA_PLATFORM=offscreen "$build/tests/myhint_test" pictures
ls -l "$out"/help-*.png
