#!/usr/bin/env bash
# Writes the texts of a portable folder (Linux folder and Windows zip alike):
#   tools/portable-texts.sh VERSION UPDATE_LIST FOLDER
# FOLDER/更新日志.txt, the users' change log, and FOLDER/update.ini, the running version's
# file list UPDATE_LIST (the build's core/UpdateINI) as the Windows program writes its lists.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$1
list=$2
folder=$3
# The users' change log: CHANGELOG.md from this version's section ("## 2.17", maybe followed
# by a blank and a date) on, as plain text.
log=$(awk -v head="## $version" '$0 == head || index($0, head " ") == 1 { on = 1 } on' CHANGELOG.md \
  | sed -E 's/^## (.*)$/版本 \1/; s/^### //; s/`//g; s/\*\*//g')
if [ -z "$log" ]; then
  echo "error: CHANGELOG.md has no section \"## $version\" (give the 未发布 section the version's name)" >&2
  exit 1
fi
printf '%s\n' "$log" > "$folder/更新日志.txt"
# update.ini as the Windows program writes its lists: GBK with CR LF.
iconv -f UTF-8 -t GBK "$list" | sed 's/$/\r/' > "$folder/update.ini"
