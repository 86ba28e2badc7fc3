#!/usr/bin/env bash
# Cross-builds the core tests (core_tests.exe) for 64-bit Windows and runs them under Wine:
#   tools/test-windows.sh [GOOGLETEST_ARGUMENTS...]      e.g. --gtest_filter='GoldenCases*'
# The build is tools/build-windows.sh's (build-win64, the libraries of ../shared/windows or
# PLUVENOR_WINDOWS_DEPS) with the tests on. The tests run in a WINEPREFIX of their own, made
# afresh in a temporary folder and removed afterwards, on a virtual display (xvfb-run): the
# programs use Qt's Windows platform, whose fonts come from Windows (Qt's offscreen platform
# finds none there). GoogleTest's closing lines end the output; the exit code is its own.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=build-win64
started=$(date +%s)

PLUVENOR_WINDOWS_TESTS=ON PLUVENOR_WINDOWS_TARGETS="core_tests pluvenor-cli" tools/build-windows.sh
built=$(date +%s)
echo "cross build: $((built - started)) s"

prefix=$(dirname "$(find "$build/deps" -maxdepth 2 -name mingw64-toolchain.cmake | head -n 1)")
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1
# A Chinese font for the pictures, the PDF and the books (Wine's own fonts have no CJK).
fonts="$WINEPREFIX/drive_c/windows/Fonts"
for font in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc; do
  [ -f "$font" ] && cp "$font" "$fonts/"
done

# The DLLs: Qt and libzip of the prefix (Qt finds its plugins beside its own DLLs), and the
# mingw runtime. WINEPATH is added to the PATH of every Windows program Wine starts,
# pluvenor-cli.exe started by the tests included.
to_windows() { printf 'Z:%s' "$(readlink -f "$1")" | tr / '\\'; }
WINEPATH="$(to_windows "$prefix/bin");$(to_windows /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(to_windows /usr/x86_64-w64-mingw32/lib)"
export WINEPATH

set +e
# Wine's own processes end before the display does (else they complain of its loss).
(cd "$work" && xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c 'wine "$0" "$@"; status=$?; wineserver -k 2>/dev/null; exit $status' \
  "$repo/$build/tests/core_tests.exe" "$@") | tee "$work/output.txt"
status=${PIPESTATUS[0]}
set -e
echo "run under Wine: $(($(date +%s) - built)) s; cross build and run: $(($(date +%s) - started)) s"
# GoogleTest's closing lines once more, last, for whoever reads only the end.
# (After the last summary: the tests that start the program again print summaries of their own.)
tr -d '\r' < "$work/output.txt" | awk '
  /^\[==========\] [0-9]+ tests? from .* ran/ { summary = ""; on = 1 }
  on && (/^\[  PASSED  \] [0-9]+ tests?\./ || /^\[  SKIPPED \] [0-9]+ tests?,/ || /^ *[0-9]+ FAILED TESTS?$/) { summary = summary $0 "\n" }
  END { printf "%s", summary }'
exit $status
