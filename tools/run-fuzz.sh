#!/usr/bin/env bash
# Fuzzes with libFuzzer for a bounded time, each target in turn.
#   tools/run-fuzz.sh [seconds] [target...]     (default 60 seconds each, every target)
# Targets: evaluator_fuzz (formula texts), user_formula_fuzz (自定义暴雨强度公式.txt),
# ini_fuzz (the INI reader of 自定义管道.ini and options.ini).
# Builds in build-fuzz/ with clang++ (installed when missing). Each target starts from its
# seeds in fuzz/corpus/<target>/ and keeps what it learns in build-fuzz/fuzz/corpus-<target>,
# so that later runs start where the last one stopped. A finding is written as
# build-fuzz/fuzz/crash-* (or leak-*, timeout-*) and the script exits non-zero.
set -euo pipefail
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(evaluator_fuzz user_formula_fuzz ini_fuzz network_file_fuzz)
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; elif command -v sudo >/dev/null; then sudo="sudo"; else
    echo "error: clang and libFuzzer are missing and neither root nor sudo is available" >&2; exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends clang libclang-rt-dev || \
    $sudo apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPLUVENOR_FUZZ=ON -DPLUVENOR_BUILD_TESTS=OFF -DPLUVENOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

work="$build/fuzz"
# Tokens of each input language, for libFuzzer's mutations (the dictionary takes only
# ASCII and \xNN escapes).
write_dict() {
  local dict=$1; shift
  : > "$dict"
  for t in "$@"; do
    printf '"%s"\n' "$t" >> "$dict"
  done
}
write_dict "$work/evaluator_fuzz.dict" 0 1 2 9 . E e + - '*' / '^' g '(' ')' ' ' 10g eg 1E308 0.5
printf '"\\xE2\\x88\\x8F"\n' >> "$work/evaluator_fuzz.dict" # ∏ in UTF-8
write_dict "$work/user_formula_fuzz.dict" '|' '\"' '\"\"' '//' 0 '\x0D\x0A' '\x0A' '\x0D' ' ' '\x09' 50001 1.5 \
  '\xEF\xBB\xBF' '\xFF\xFE' '\xFE\xFF' '\xCC\xEC\xBD\xF2' '\xA1\xA1' '\x00'
write_dict "$work/ini_fuzz.dict" '[' ']' '=' ';' '\"' "'" '\x0D\x0A' '\x0A' '\x0D' ' ' '\x09' Diamter InnerDiamter \
  Prefix CrudeRadio PipeType 1.5 1e308 '\xEF\xBB\xBF' '\xFF\xFE' '\xFE\xFF' '\xB9\xDC' '\x00'
write_dict "$work/network_file_fuzz.dict" ',' '\"' '\"\"' '\x0D\x0A' '\x0A' '\x0D' ' ' 1-2 30.00 0.650 \
  '\xEF\xBB\xBF' '\xFF\xFE' '\xFE\xFF' '\xA3\xAC' '\xB0\xE6\xB1\xBE\xBA\xC5' '\x00'

cd "$work"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus-$target"
  echo "== $target: $seconds s"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -dict="$work/$target.dict" \
    -print_final_stats=1 "$work/corpus-$target" "$root/fuzz/corpus/$target" || status=$?
  [ $status -ne 0 ] && break
done
exit $status
