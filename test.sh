#!/usr/bin/env bash
# Installs what is missing, builds Pluvenor with warnings as errors and runs every test,
# then once more built with the sanitizers (tools/test-sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVENOR_WERROR=ON >/dev/null
cmake --build build-test
(cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@")
# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer (clang, in
# build-asan/); PLUVENOR_SANITIZE=0 ./test.sh leaves them out.
if [ "${PLUVENOR_SANITIZE:-1}" != 0 ]; then
  tools/test-sanitize.sh "$@"
fi
