#!/usr/bin/env bash
# Installs the Debian packages of the named lists that are missing:
#   tools/install-deps.sh [run] [build] [test]     (no name: all three)
# run: what the program needs to run; build: what building it needs; test: the tests,
# screenshots, benchmarks and sanitizer builds (tools/debian-packages-<name>.txt).
# windows: the cross build for 64-bit Windows and Wine (tools/build-windows.sh).
# Runs apt as root, or through sudo when that is available.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
[ ${#lists[@]} -eq 0 ] && lists=(run build test)
wanted=()
for list in "${lists[@]}"; do
  file="$here/debian-packages-$list.txt"
  if [ ! -f "$file" ]; then
    echo "error: no package list \"$list\" (run, build, test or windows)" >&2
    exit 2
  fi
  mapfile -t -O ${#wanted[@]} wanted < <(grep -v -E '^\s*(#|$)' "$file")
done
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; elif command -v sudo >/dev/null; then sudo="sudo"; else
  echo "error: packages missing (${missing[*]}) and neither root nor sudo is available" >&2; exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
