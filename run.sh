#!/usr/bin/env bash
# Installs what is missing, builds Pluvenor and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "Pluvenor is built (build/app/pluvenor) but there is no display to show its window on (DISPLAY is not set)." >&2
  exit 1
fi
exec build/app/pluvenor "$@"
