#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) in build-asan/ and runs every test there; ./test.sh calls it after the normal run.
#   tools/test-sanitize.sh [ctest arguments]
# A sanitizer report in any process, a test's own or a pluvenor-cli a test started, fails
# the run: reports go to build-asan/sanitizer-logs/ and are printed at the end. Warnings
# are errors here too (clang warns of things gcc lets pass).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
supp="$root/tools/sanitize"
"$root/tools/install-python-test-packages.sh"

# -O1 with line tables only: the sanitizers' usual build, the reports still name file and line.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  -DPLUVENOR_SANITIZE=ON -DPLUVENOR_WERROR=ON -DPLUVENOR_BUILD_BENCH=OFF >/dev/null

logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"

# The build runs instrumented programs too (the database builder).
cmake --build "$build"

status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@") || status=$?
if compgen -G "$logs/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  for f in "$logs"/*; do
    echo "== $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit $status
