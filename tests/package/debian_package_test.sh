#!/usr/bin/env bash
# The Debian package as tools/build-deb.sh makes it, from the build tree the other tests
# use: unpacked with dpkg-deb -x into a temporary folder (never installed), the unpacked
# pluvenor-cli computes an intensity with the database it carries, its Depends name the
# packages of the libraries the programs load, and lintian finds no error.
#   debian_package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
# A command that fails ends the test; say which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
src=$1
build=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/pluvenor-deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
deb=$(PLUVENOR_DEB_NO_BUILD=1 "$src/tools/build-deb.sh" "$build" "$work/dist" | tail -n 1)
[ "$deb" = "$work/dist/pluvenor_${version}_amd64.deb" ] || fail "package is \"$deb\", not pluvenor_${version}_amd64.deb"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/pluvenor usr/bin/pluvenor-cli; do
  [ -x "$root/$f" ] || fail "$f missing or not executable"
done
# The program finds its manual in bin/../share/pluvenor; the menu entry's Exec and Icon
# name the program and the icon the package installs.
for f in usr/share/pluvenor/软件说明书.html usr/share/applications/pluvenor.desktop \
  usr/share/icons/hicolor/scalable/apps/pluvenor.svg usr/share/doc/pluvenor/copyright \
  usr/share/doc/pluvenor/changelog.gz; do
  [ -s "$root/$f" ] || fail "$f missing or empty"
done
desktop=$root/usr/share/applications/pluvenor.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "desktop entry runs \"$exec_name\", which the package lacks"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "desktop entry's icon \"$icon_name\" is not in the package"

# The unpacked command-line program, with its settings folder in the temporary folder.
# 广州中心城区 has formulas q = A/(t+b)^n for P = 3 (A 12682.648, b 28.369, n 0.93) and P = 5
# (A 14788.685, b 31.311, n 0.928) and none for P = 4: the program interpolates each
# coefficient linearly in P, here the midpoint, A = 13735.6665, b = 29.84, n = 0.929, so at
# t = 10 min q = 13735.6665 / 39.84^0.929 = 447.87 L/(s·ha).
mkdir -p "$work/home"
out=$(HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  "$root/usr/bin/pluvenor-cli" intensity 广东 广州中心城区 --P 4 --t 10) ||
  fail "unpacked pluvenor-cli intensity failed: $out"
q=$(printf '%s\n' "$out" | sed -n 's/^q=//p')
[ -n "$q" ] || fail "no q= line in: $out"
awk -v q="$q" 'BEGIN {
  P = 4; t = 10
  A = 12682.648 + (14788.685 - 12682.648) / (5 - 3) * (P - 3)
  b = 28.369 + (31.311 - 28.369) / (5 - 3) * (P - 3)
  n = 0.93 + (0.928 - 0.93) / (5 - 3) * (P - 3)
  expected = A / exp(n * log(t + b))
  d = q - expected; if (d < 0) d = -d
  if (d > 1e-9 * expected) { printf "FAIL: q = %s, by hand %.12g\n", q, expected > "/dev/stderr"; exit 1 }
}' || exit 1

# Depends: every library the two programs load (readelf's NEEDED, found by the loader's
# cache) belongs to a package named there, as does the SQLite driver, a Qt plugin that no
# program links; the Qt translations and a Chinese font are recommended.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
names() { printf '%s\n' "$1" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | grep -v '^$'; }
# No reader below stops before the end of its input: under pipefail the writer's SIGPIPE
# would fail the pipe now and then.
has() { names "$1" | grep -xF "$2" >/dev/null; }
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libzip4 libsodium23 libc6 libstdc++6; do
  has "$depends" "$p" || fail "Depends lacks $p"
done
for lib in $(readelf -d "$root/usr/bin/pluvenor" "$root/usr/bin/pluvenor-cli" |
  sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
  path=$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64/ && p == "" { p = $NF } END { print p }')
  [ -n "$path" ] || fail "the loader does not find $lib"
  # dpkg knows the file by the path it was unpacked to: the loader's, or the link's target.
  owner=$( (dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) |
    awk -F: 'NR == 1 { print $1 }')
  [ -n "$owner" ] || fail "no package owns $path"
  has "$depends" "$owner" || fail "$lib comes from $owner, which Depends lacks"
done
for p in qt6-translations-l10n fonts-wqy-microhei; do
  has "$recommends" "$p" || fail "Recommends lacks $p"
done

# lintian: its output is shown; an error (E:) fails the test, warnings do not.
lint=$(lintian "$deb" 2>&1) || true
printf '%s\n' "$lint"
if printf '%s\n' "$lint" | grep '^E: ' >/dev/null; then
  fail "lintian reports errors"
fi
echo "ok: $(basename "$deb")"
