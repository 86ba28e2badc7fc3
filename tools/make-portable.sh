#!/usr/bin/env bash
# Makes the portable folder of Pluvenor: a folder that can be copied anywhere and that the
# program's own update replaces file by file. Usage:
#   tools/make-portable.sh [BUILD_DIR] [OUT_DIR]     (defaults: build, dist)
# Builds BUILD_DIR first; writes OUT_DIR/Pluvenor-<version>/ and a .tar.gz of it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-dist}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target pluvenor pluvenor-cli
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
list="$build/core/UpdateINI"      # the running version's file list, as the program carries it
program=$(head -n 1 "$list")        # PluvenorVer<version>: the program file carries its version
folder="$out/Pluvenor-$version"
rm -rf "$folder"
mkdir -p "$folder/res"
install -m 755 "$build/app/pluvenor" "$folder/$program"
install -m 755 "$build/cli/pluvenor-cli" "$folder/pluvenor-cli"
manual=$(find "$build" -maxdepth 2 -name '软件说明书.html' | head -n 1)
if [ -n "$manual" ]; then cp "$manual" "$folder/"; else : > "$folder/软件说明书.html"; fi
tools/portable-texts.sh "$version" "$list" "$folder"
tar -C "$out" -czf "$out/Pluvenor-$version-linux-portable.tar.gz" "Pluvenor-$version"
echo "$folder"
