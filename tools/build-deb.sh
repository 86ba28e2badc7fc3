#!/usr/bin/env bash
# Makes the Debian package of Pluvenor, dist/pluvenor_<version>_amd64.deb: the files of
# `cmake --install` under /usr (the two programs with the formula database inside them,
# the manual, the menu entry and its icon) with Depends computed by dpkg-shlibdeps from the
# libraries they link. Usage:
#   tools/build-deb.sh [BUILD_DIR] [OUT_DIR]     (defaults: build-deb, dist)
# Configures BUILD_DIR as a Release build when it has no CMakeCache.txt and builds what the
# package holds; PLUVENOR_DEB_NO_BUILD=1 packs the build tree as it is (the test does, after
# ./test.sh's build). Prints the path of the package.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
out=${2:-dist}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if [ "${PLUVENOR_DEB_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$build" --target pluvenor pluvenor-cli user_manual debian_docs
fi
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "error: $build has no CPackConfig.cmake (configure it again with cmake)" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
# cpack stages the install and works in a folder of its own, removed afterwards.
work=$(mktemp -d "${TMPDIR:-/tmp}/pluvenor-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/pluvenor_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  cat "$work/cpack.log" >&2
  echo "error: cpack made ${#debs[@]} packages, not one" >&2
  exit 1
fi
name=$(basename "${debs[0]}")
mv -f "${debs[0]}" "$out/$name"
echo "$out/$name"
