#!/usr/bin/env bash
# Fuzzes the expression evaluator with libFuzzer for a bounded time.
#   tools/run-fuzz.sh [seconds]     (default 60)
# Builds in build-fuzz/ with clang++ (installed when missing) and keeps the corpus in
# build-fuzz/fuzz/corpus, so that later runs start where the last one stopped. A finding
# is written as build-fuzz/fuzz/crash-* and the script exits non-zero.
set -euo pipefail
seconds=${1:-60}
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
cmake --build "$build" --target evaluator_fuzz

work="$build/fuzz"
mkdir -p "$work/corpus"
# Seeds: the calculation texts the program writes and a few of the awkward inputs.
seeds=(
  '2011*(1+0.811*(10g5))/(10+8)^(0.711)'
  '(11.2+9.4*(eg3))/(20+10)^(0.75)'
  '(167*9.58*(1+0.846*(10g2)))/((15+7)^0.656)'
  '11.9+8.5*10g5'
  '-5+3' '2^3^2' '∏*2' '1.5E3' '(2)(3)' '1+2(3)' '2+3)' '7/0'
)
i=0
for s in "${seeds[@]}"; do
  printf '%s' "$s" > "$work/corpus/seed-$i"
  i=$((i + 1))
done
# Every token of the evaluator's alphabet, for libFuzzer's mutations.
dict="$work/evaluator.dict"
: > "$dict"
for t in 0 1 2 9 . E e + - '*' / '^' g '(' ')' ' ' 10g eg 1E308 0.5; do
  printf '"%s"\n' "$t" >> "$dict"
done
printf '"\\xE2\\x88\\x8F"\n' >> "$dict" # ∏ in UTF-8; the dictionary takes only ASCII

cd "$work"
exec "$build/fuzz/evaluator_fuzz" -max_total_time="$seconds" -max_len=256 -dict="$dict" \
  -print_final_stats=1 "$work/corpus"
