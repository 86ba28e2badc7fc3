#!/usr/bin/env bash
# Takes the screenshots of the user manual under Xvfb and puts them into
# resources/manual/images (the build embeds them into 软件说明书.html):
#   tools/screenshot-manual.sh BUILD_DIR
# Run it again after a window changes, look at the pictures, and commit them.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
images="$here/../resources/manual/images"
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
"$here/screenshot-main-window.sh" "$build" "$shots" >/dev/null
"$here/screenshot-auxiliary-views.sh" "$build" "$shots" >/dev/null
"$here/screenshot-help-pictures.sh" "$build" "$shots" >/dev/null
"$here/screenshot-network.sh" "$build" "$shots" >/dev/null
# Mode 4 as an engineer meets it: a calculated line of pipes and both ditch kinds.
cp "$shots/network-mode4.png" "$shots/mode4.png"
mkdir -p "$images"
for name in mode1 mode2 mode3-ditch mode4 help-4 about formula-picture area-beside-main; do
  convert "$shots/$name.png" -strip "$images/$name.png"
done
# The whole-screen shot of type-to-search, cut to what is not the empty screen.
convert "$shots/typing.png" -trim +repage -strip "$images/typing.png"
ls -l "$images"
