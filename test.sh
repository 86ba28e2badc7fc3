#!/usr/bin/env bash
# Installs what is missing, builds Pluvenor and its tests with warnings as errors and runs
# every test, then once more built with the sanitizers (tools/test-sanitize.sh).
#   ./test.sh [ctest arguments]
# PLUVENOR_SANITIZE=0 leaves the sanitizer stage out; PLUVENOR_CHECK_FORMAT=0 leaves out the
# check that every C++ file is formatted as .clang-format says (tools/check-format.sh --all).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run build test
tools/install-python-test-packages.sh
if [ "${PLUVENOR_CHECK_FORMAT:-1}" != 0 ]; then
  tools/check-format.sh --all
fi
# The tests need no full debug information and no -O2 (the numbers are the same at -O1 on
# x86-64: no fused multiply-add without -mfma); both cost a quarter of the build time.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVENOR_WERROR=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build-test
(cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@")
# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer (clang, in
# build-asan/); PLUVENOR_SANITIZE=0 ./test.sh leaves them out.
if [ "${PLUVENOR_SANITIZE:-1}" != 0 ]; then
  tools/test-sanitize.sh "$@"
fi
