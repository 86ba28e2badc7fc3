#!/usr/bin/env bash
# A calculation book as the printed page: LibreOffice turns the .xlsx into a PDF (A4
# landscape, the book's own page setup) and pdftoppm turns each page into a PNG to look at.
#   tools/render-calc-book.sh BOOK.xlsx [OUT_DIR]
set -euo pipefail
book=$1
out=${2:-/tmp/pluvenor-book}
mkdir -p "$out"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
soffice "-env:UserInstallation=file://$profile" --headless --norestore \
  --convert-to pdf --outdir "$out" "$book" >/dev/null
pdf="$out/$(basename "${book%.*}").pdf"
pdfinfo "$pdf" | grep -E '^(Pages|Page size)'
pdftoppm -r 100 -png "$pdf" "$out/page"
ls "$out"/page*.png
