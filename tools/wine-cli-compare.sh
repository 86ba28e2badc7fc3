#!/usr/bin/env bash
# Runs pluvenor-cli.exe of the Windows zip under Wine and the Linux pluvenor-cli with the same
# arguments, and compares their standard output, standard error and exit code byte for byte:
#   tools/wine-cli-compare.sh ZIP LINUX_CLI [ARGUMENTS_FILE]
# ARGUMENTS_FILE holds one command line a line (blank lines and # comments skipped); without
# it a few commands of the main window's calculations run. The zip is unpacked into a folder
# whose name has Chinese characters and a blank, with a private WINEPREFIX made for the run;
# nothing outside a temporary folder is touched. Exit code: 0 all the same, 1 a difference.
set -euo pipefail
zip=$(readlink -f "$1")
linux_cli=$(readlink -f "$2")
arguments=${3:-}
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
folder="$work/程序 目录"
mkdir -p "$folder" "$work/linux"
(cd "$folder" && unzip -q "$zip")
windows_dir=$(dirname "$(find "$folder" -name pluvenor-cli.exe | head -n 1)")

commands=()
if [ -n "$arguments" ]; then
  mapfile -t commands < <(grep -v -E '^\s*(#|$)' "$arguments")
else
  commands=(
    "intensity 广东 广州中心城区 --P 4 --t 10"
    "report --mode 1 --province 天津 --city 天津 --F 500"
    "report --mode 2 --province 天津 --city 天津 --F 500"
    "report --mode 3 --province 天津 --city 天津 --F 5000"
    "formulas 广东 广州中心城区"
    "storm table 广东 广州中心城区"
    "storm chicago 广东 广州中心城区 --P 3 --duration 180 --step 5 --peak 0.43"
    "provinces"
  )
fi

status=0
for line in "${commands[@]}"; do
  read -r -a args <<< "$line"
  set +e
  (cd "$windows_dir" && wine ./pluvenor-cli.exe "${args[@]}" > "$work/w.out" 2> "$work/w.err")
  w=$?
  QT_QPA_PLATFORM=offscreen "$linux_cli" --program-dir "$work/linux" "${args[@]}" > "$work/l.out" 2> "$work/l.err"
  l=$?
  set -e
  if [ $w -eq $l ] && cmp -s "$work/w.out" "$work/l.out" && cmp -s "$work/w.err" "$work/l.err"; then
    echo "same: $line"
  else
    status=1
    echo "DIFFERENT: $line (exit codes: Wine $w, Linux $l)"
    diff "$work/l.out" "$work/w.out" | sed 's/^/  /' || true
    diff "$work/l.err" "$work/w.err" | sed 's/^/  /' || true
  fi
done
exit $status
