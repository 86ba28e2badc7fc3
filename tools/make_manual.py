#!/usr/bin/env python3
"""Builds the user manual 软件说明书.html: the template of resources/manual with the
screenshots embedded (one self-contained file beside the program) and the table of every
shipped formula's source and trust level, read from the database sources.

    make_manual.py TEMPLATE IMAGE_DIR OUTPUT --product NAME --version V SQL_FILE...
"""
import argparse
import base64
import html
import os
import re
import sqlite3
import sys

# Marks in a source text that the database README counts as medium trust; every other
# source (official notices, local standards) is high trust.
MEDIUM_MARKS = [
    "征求意见稿", "（规划", "期刊论文", "技术导则", "技术指南", "汇编资料",
    "据转载文本", "据新闻报道", "据公开数据文件转载", "系数转录本",
]


def trust_of(source):
    for mark in MEDIUM_MARKS:
        if mark in source:
            return "中"
    return "高"


def load_database(sql_files):
    db = sqlite3.connect(":memory:")
    for path in sql_files:
        with open(path, encoding="utf-8") as f:
            db.executescript(f.read())
    return db


def sources_table(db):
    rows = db.execute(
        "SELECT id, province, city, title, source, hide FROM storm ORDER BY id").fetchall()
    out = ['<table class="sources">',
           "<tr><th>编号</th><th>省份</th><th>城市/分区</th><th>公式标题</th><th>出处</th><th>可信度</th></tr>"]
    for fid, province, city, title, source, hide in rows:
        # A hidden row is counted and listed with its reason, but the program never offers it.
        trust = "不显示" if hide else trust_of(source or "")
        css = {"高": "trust-high", "中": "trust-medium"}.get(trust, "trust-hidden")
        out.append("<tr><td>%d</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td class=\"%s\">%s</td></tr>" % (
            fid, html.escape(province), html.escape(city), html.escape(title or ""),
            html.escape(source or ""), css, trust))
    out.append("</table>")
    return "\n".join(out), len(rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("template")
    parser.add_argument("image_dir")
    parser.add_argument("output")
    parser.add_argument("--product", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("sql", nargs="+")
    args = parser.parse_args()

    with open(args.template, encoding="utf-8") as f:
        text = f.read()
    db = load_database(sorted(args.sql))
    table, count = sources_table(db)
    cities = db.execute("SELECT COUNT(*) FROM (SELECT DISTINCT province, city FROM storm)").fetchone()[0]
    dates = [r[0] for r in db.execute("SELECT value FROM options ORDER BY rowid")]
    data_date = dates[1] if len(dates) > 1 else ""

    def image(match):
        name = match.group(1)
        path = os.path.join(args.image_dir, name)
        if not os.path.isfile(path):
            print("make_manual: screenshot missing: %s (run tools/screenshot-manual.sh)" % path, file=sys.stderr)
            return '<p class="note">（截图 %s 缺失）</p>' % html.escape(name)
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        return '<img src="data:image/png;base64,%s" alt="%s">' % (data, html.escape(name))

    text = re.sub(r"@@IMG ([^@]+)@@", image, text)
    for key, value in {
        "FORMULA_SOURCES": table,
        "FORMULA_COUNT": str(count),
        "CITY_COUNT": str(cities),
        "DATA_DATE": html.escape(data_date),
        "PRODUCT": html.escape(args.product),
        "VERSION": html.escape(args.version),
    }.items():
        text = text.replace("@@%s@@" % key, value)
    left = re.findall(r"@@[A-Z_]+@@", text)
    if left:
        sys.exit("make_manual: unknown placeholders %s" % ", ".join(sorted(set(left))))
    # Written whole, then moved over the old file.
    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, args.output)


if __name__ == "__main__":
    main()
