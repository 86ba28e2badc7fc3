#!/usr/bin/env bash
# Installs what is missing to build and run Pluvenor, builds pluvenor and pluvenor-cli (no
# tests, no benchmarks) and starts Pluvenor.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run build
# A first configuration leaves the tests out (their packages are ./test.sh's); a build folder
# configured before keeps its settings.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVENOR_BUILD_TESTS=OFF >/dev/null
fi
cmake --build build --target pluvenor pluvenor-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "Pluvenor is built (build/app/pluvenor) but there is no display to show its window on (DISPLAY is not set)." >&2
  exit 1
fi
exec build/app/pluvenor "$@"
