#!/usr/bin/env bash
# Checks the format of C++ files against .clang-format (clang-format, Debian package
# clang-format). Only changed files are checked, so that a file is formatted when it is
# next changed, never the whole tree at once behind other people's work:
#   tools/check-format.sh              files changed since the last commit (staged or not)
#   tools/check-format.sh --base REV   files changed since REV (e.g. main), committed or not
#   tools/check-format.sh FILE...      these files
#   tools/check-format.sh --all        every C++ file of the project (./test.sh runs this)
# --lines checks only the changed lines of those files (clang-format-diff), for files not yet
# formatted as a whole; --fix formats the files in place instead of checking them.
# Exit 1 when a file (or a changed line) differs from the format.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
lines=0
base=HEAD
all=0
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --fix) fix=1 ;;
    --lines) lines=1 ;;
    --all) all=1 ;;
    --base) base="$2"; shift ;;
    *) files+=("$1") ;;
  esac
  shift
done
if ! command -v clang-format >/dev/null; then
  echo "error: clang-format is missing (tools/install-deps.sh test installs it)" >&2
  exit 2
fi
if [ $all = 1 ]; then
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git checkout: the format check needs the list of the project's files" >&2
    exit 0
  fi
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
elif [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <( { git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h';
                          git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
fi
[ ${#files[@]} -eq 0 ] && { echo "no changed C++ file"; exit 0; }
if [ $lines = 1 ]; then
  diff=$(git diff -U0 --no-color "$base" -- "${files[@]}" | clang-format-diff -p1)
  if [ -n "$diff" ]; then
    printf '%s\n' "$diff"
    echo "changed lines not formatted as .clang-format says (above: the format they would take)" >&2
    exit 1
  fi
  echo "the changed lines of ${#files[@]} C++ file(s) are formatted as .clang-format says"
  exit 0
fi
if [ $fix = 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
status=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" 2>/dev/null; then
    echo "not formatted: $f (tools/check-format.sh --fix $f)" >&2
    status=1
  fi
done
[ $status = 0 ] && echo "${#files[@]} C++ file(s) formatted as .clang-format says"
exit $status
