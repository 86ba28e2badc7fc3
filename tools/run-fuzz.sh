#!/usr/bin/env bash
# Fuzzes with libFuzzer for a bounded time, each target in turn.
#   tools/run-fuzz.sh [seconds] [target...]     (default 60 seconds each, every target)
# Targets: evaluator_fuzz (formula texts), user_formula_fuzz (自定义暴雨强度公式.txt),
# ini_fuzz (the INI reader of 自定义管道.ini and options.ini), network_file_fuzz (the
# network data file, 1.00 to 1.20), csv_import_fuzz and xlsx_import_fuzz (the table import:
# a CSV file, the XML parts of an .xlsx workbook).
# Builds in build-fuzz/ with clang++ (installed when missing). Each target starts from its
# seeds in fuzz/corpus/<target>/ and keeps what it learns in build-fuzz/fuzz/corpus-<target>,
# so that later runs start where the last one stopped. A finding is written as
# build-fuzz/fuzz/crash-* (or leak-*, timeout-*) and the script exits non-zero.
set -euo pipefail
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(evaluator_fuzz user_formula_fuzz ini_fuzz network_file_fuzz csv_import_fuzz xlsx_import_fuzz)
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
  '\xEF\xBB\xBF' '\xFF\xFE' '\xFE\xFF' '\xA3\xAC' '\xB0\xE6\xB1\xBE\xBA\xC5' '\x00' \
  '\xB0\xE6\xB1\xBE\xBA\xC5\x31\x2E\x32\x30' '\xC6\xF0\xB5\xE3\xBE\xAE\xBA\xC5' '\xC3\xF7\xB9\xB5\xD7\xDC\xC9\xEE\x6D' Y1 99999.999 -1.250
# The headings and choices of the import, in UTF-8.
import_words=('\xE7\xAE\xA1\xE6\xAE\xB5\xE9\x95\xBF\xE5\xBA\xA6\x6D' '\xE6\x9C\xAC\xE6\xAE\xB5\xE9\x9D\xA2\xE7\xA7\xAF\x68\x61' '\xE9\x87\x8D\xE7\x8E\xB0\xE6\x9C\x9F\x59' '\xE5\xBE\x84\xE6\xB5\x81\xE7\xB3\xBB\xE6\x95\xB0' '\xE7\xAE\xA1\x28\xE6\xB2\x9F\x29\xE6\x9D\x90\xE8\xB4\xA8' '\xE5\x9D\xA1\xE5\xBA\xA6\xE2\x80\xB0' '\xE8\xB5\xB7\xE7\x82\xB9\xE4\xBA\x95\xE5\x8F\xB7' '\xE7\xBB\x88\xE7\x82\xB9\xE4\xBA\x95\xE5\x8F\xB7' '\xE8\xB5\xB7\xE7\x82\xB9\xE5\x9C\xB0\xE9\x9D\xA2\xE6\xA0\x87\xE9\xAB\x98\x6D' '\xE7\xAE\xA1\xE6\xAE\xB5\xE7\xB1\xBB\xE5\x9E\x8B' '\xE5\xB9\xB2\xE7\xAE\xA1' '\xE6\x98\x8E\xE6\xB2\x9F\xE8\xA1\xAC\xE7\xA0\x8C' '\xE6\x98\x8E\xE6\xB2\x9F\xE6\x80\xBB\xE6\xB7\xB1\x6D' '\xE6\xA2\xAF\xE5\xBD\xA2\xE6\x98\x8E\xE6\xB2\x9F' '\xE7\x9F\xA9\xE5\xBD\xA2\xE6\x98\x8E\xE6\xB2\x9F' '\xE7\xAE\xA1\xE5\xBE\x84\x7C\xE6\xB2\x9F\xE5\xBA\x95\xE5\xAE\xBD\x28\x6D\x29' '\xE7\xBB\x99\xE5\xAE\x9A\xE8\xB5\xB7\xE7\x82\xB9\xE7\xAE\xA1\xE5\x86\x85\xE5\xBA\x95\xE6\xA0\x87\xE9\xAB\x98\x6D')
write_dict "$work/csv_import_fuzz.dict" ',' '\x09' '\"' '\"\"' '\x0D\x0A' '\x0A' ' ' n=0.013 m=2 dn300 0.65 1e5 \
  '\xEF\xBB\xBF' '\xFF\xFE' "${import_words[@]}"
write_dict "$work/xlsx_import_fuzz.dict" '\x1E' '<row r=\"2\">' '</row>' '<c r=\"A2\"' '<c r=\"IV1\"' '<c r=\"XFD3\"' \
  ' t=\"s\">' ' t=\"inlineStr\">' ' t=\"str\">' ' t=\"d\">' ' t=\"b\">' ' s=\"2\"' '<v>' '</v>' '</c>' '<f>' '</f>' \
  '<is><t>' '</t></is>' '<si><t>' '</t></si>' '<r><t>' '<rPh>' '_x000D_' '<mergeCell ref=\"A2:C3\"/>' \
  '<xf numFmtId=\"14\"/>' '<cellXfs>' '<numFmt numFmtId=\"164\" formatCode=\"[h]:mm\"/>' '<x>' '</x>' \
  '&amp;' '<![CDATA[' ']]>' "${import_words[@]}"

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
