#!/usr/bin/env bash
# Cross-builds Pluvenor for 64-bit Windows and makes the portable zip:
#   tools/build-windows.sh [OUT_DIR]                      (default: dist)
# writes OUT_DIR/Pluvenor-<version>-win64/ and OUT_DIR/Pluvenor-<version>-win64.zip.
#
# The libraries come cross-built in pluvenor-mingw64-deps.tar.xz of the shared folder beside
# the checkout (../shared/windows; PLUVENOR_WINDOWS_DEPS names another folder or the archive
# itself). Nothing is downloaded: the Debian packages of tools/debian-packages-windows.txt
# (the mingw-w64 compiler, Wine) are installed when missing.
#
# Folders: build-win64/deps (the unpacked libraries), build-win64/host (pluvenor-dbbuild for
# this machine: the formula database is made on the build machine; PLUVENOR_HOST_DBBUILD
# names one already built), build-win64 (the Windows build).
# PLUVENOR_WINDOWS_TESTS=ON builds the tests too; JOBS (default 2) the parallel compiles.
# PLUVENOR_WINDOWS_TARGETS names the targets to build instead, and then no zip is made
# (tools/test-windows.sh builds the test programs so).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=${1:-dist}
jobs=${JOBS:-2}
build=build-win64
tests=${PLUVENOR_WINDOWS_TESTS:-OFF}

tools/install-deps.sh build windows

# The libraries: unpacked again when the archive changes.
deps_source=${PLUVENOR_WINDOWS_DEPS:-$repo/../shared/windows}
if [ -d "$deps_source" ]; then archive=$deps_source/pluvenor-mingw64-deps.tar.xz; else archive=$deps_source; fi
if [ ! -f "$archive" ]; then
  echo "error: no Windows libraries at \"$archive\" (set PLUVENOR_WINDOWS_DEPS to their folder or archive)" >&2
  exit 1
fi
deps_root=$repo/$build/deps
stamp=$deps_root/.unpacked-from
signature="$(readlink -f "$archive") $(stat -c '%s %Y' "$archive")"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$signature" ]; then
  rm -rf "$deps_root"
  mkdir -p "$deps_root"
  tar -xJf "$archive" -C "$deps_root"
  printf '%s\n' "$signature" > "$stamp"
fi
toolchain=$(find "$deps_root" -maxdepth 2 -name mingw64-toolchain.cmake | head -n 1)
if [ -z "$toolchain" ]; then
  echo "error: the archive \"$archive\" has no mingw64-toolchain.cmake" >&2
  exit 1
fi
prefix=$(dirname "$toolchain")

# pluvenor-dbbuild for the build machine.
dbbuild=${PLUVENOR_HOST_DBBUILD:-}
if [ -z "$dbbuild" ]; then
  if [ ! -f "$build/host/CMakeCache.txt" ]; then
    cmake -S . -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUVENOR_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build/host" --target pluvenor-dbbuild -j "$jobs"
  dbbuild=$repo/$build/host/tools/pluvenor-dbbuild
fi
dbbuild=$(readlink -f "$dbbuild")

# The Windows build. pkg-config must see the prefix's libsodium and nothing of this machine.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUVENOR_BUILD_TESTS="$tests" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DPLUVENOR_HOST_DBBUILD="$dbbuild" >/dev/null
if [ -n "${PLUVENOR_WINDOWS_TARGETS:-}" ]; then
  read -r -a targets <<< "$PLUVENOR_WINDOWS_TARGETS"
  cmake --build "$build" --target "${targets[@]}" -j "$jobs"
  exit 0
elif [ "$tests" = ON ]; then
  cmake --build "$build" -j "$jobs"
else
  cmake --build "$build" --target pluvenor pluvenor-cli -j "$jobs"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
list="$build/core/UpdateINI"      # the running version's file list, as the program carries it
program=$(head -n 1 "$list")        # PluvenorVer<version>.exe: the program file carries its version
name="Pluvenor-$version-win64"
folder="$out/$name"
rm -rf "$folder" "$out/$name.zip"
mkdir -p "$folder/res"
install -m 755 "$build/app/pluvenor.exe" "$folder/$program"
install -m 755 "$build/cli/pluvenor-cli.exe" "$folder/pluvenor-cli.exe"
cp "$build/app/软件说明书.html" "$folder/"
tools/portable-texts.sh "$version" "$list" "$folder"

# Qt's plugins the programs load, beside them; qt.conf makes the folder Qt's prefix, so that
# the plugins and the Chinese translation are found wherever the folder is unpacked.
for plugin in platforms/qwindows platforms/qoffscreen platforms/qminimal styles/qwindowsvistastyle \
  sqldrivers/qsqlite imageformats/qgif imageformats/qico imageformats/qjpeg imageformats/qsvg \
  iconengines/qsvgicon tls/qschannelbackend tls/qcertonlybackend; do
  install -D -m 644 "$prefix/plugins/$plugin.dll" "$folder/$plugin.dll"
done
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' > "$folder/qt.conf"
install -D -m 644 /usr/share/qt6/translations/qtbase_zh_CN.qm "$folder/translations/qtbase_zh_CN.qm"

# The DLLs the programs and plugins load, found by following their import tables through
# the prefix and the mingw runtime; the system's own DLLs are left to Windows.
dll_dirs=("$prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
mapfile -t pending < <(find "$folder" -iname '*.exe' -o -iname '*.dll')
declare -A seen=()
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for dir in "${dll_dirs[@]}"; do
      if [ -f "$dir/$dll" ]; then
        install -m 644 "$dir/$dll" "$folder/$dll"
        # the mingw runtime comes with its symbols: 24 MB of libstdc++ alone
        [ "$dir" = "$prefix/bin" ] || x86_64-w64-mingw32-strip --strip-unneeded "$folder/$dll"
        pending+=("$folder/$dll")
        break
      fi
    done
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

# Names are stored as UTF-8 with the zip's UTF-8 flag, which Windows' own unzip honours.
python3 - "$out" "$name" <<'EOF'
import os, sys, zipfile
out, name = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(os.path.join(out, name + ".zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for root, dirs, files in os.walk(os.path.join(out, name)):
        dirs.sort()
        rel = os.path.relpath(root, out)
        z.write(root, rel)
        for f in sorted(files):
            z.write(os.path.join(root, f), os.path.join(rel, f))
EOF
echo "$out/$name.zip"
