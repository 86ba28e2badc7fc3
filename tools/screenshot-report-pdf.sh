#!/usr/bin/env bash
# The report's print and PDF under Xvfb: the 文件 menu, the report's pop-up menu, the print
# dialog, page 1 of the report PDF, and page 1 of a calculation book PDF (pdftoppm):
#   tools/screenshot-report-pdf.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/pluvenor-pdf-shots}
mkdir -p "$out"
cmake --build "$build" --target report_printing_test pluvenor-cli >/dev/null
export PLUVENOR_SCREENSHOT_DIR="$out"
xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$build/tests/report_printing_test" screenshots >/dev/null
pdftoppm -r 90 -png -f 1 -l 1 "$out/report.pdf" "$out/report-page"
# A sewer line of 40 segments, calculated, and its book as PDF.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/line.txt" <<'PY'
import sys
n = 40
cols = {"管段编号": [f"{i}-{i+1}" for i in range(1, n + 1)], "管段长度m": ["40.00"] * n,
        "本段面积ha": ["0.1000"] * n, "重现期Y": ["3.0"] * n, "径流系数": ["0.650"] * n,
        "附加流量L/s": ["0.00"] * n, "管(沟)材质": ["HDPE双壁波纹管"] * n, "坡度‰": ["3.0"] * n}
labels = ["管段编号", "管段长度m", "本段面积ha", "转输面积ha", "重现期Y", "汇流时间min", "管内时间min",
          "暴雨强度L/s.ha", "径流系数", "平均径流系数", "单位流量L/s.ha", "附加流量L/s", "设计流量L/s",
          "管(沟)材质", "管径|沟底宽(m)", "内径mm|沟W×H(m)", "坡度‰", "流速m/s", "排水能力L/s", "管道坡降m"]
text = "室外详细计算文件，版本号1.10，\r\n" + "".join(
    l + "," + ",".join(cols.get(l, [""] * n)) + "\r\n" for l in labels)
open(sys.argv[1], "wb").write(text.encode("gbk"))
PY
"$build/cli/pluvenor-cli" network calc "$work/line.txt" --province 天津 --city 天津 --book "$out/book.pdf" >/dev/null
pdftoppm -r 90 -png -f 1 -l 2 "$out/book.pdf" "$out/book-page"
ls "$out"/*.png
