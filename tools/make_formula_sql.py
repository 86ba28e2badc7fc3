#!/usr/bin/env python3
"""Writes the SQL sources of the shipped formula database from the published figures.

    tools/make_formula_sql.py [DATA_DIR]

DATA_DIR holds the source tables (formulas-official.csv, formulas-interval-guangzhou-shenzhen.csv,
formulas-gz-sz-more.csv, formulas-gz-sz-more-interval.csv, formulas-chongqing-districts.csv,
pipes-and-risers.csv); default: ../shared/data next to the
repository. Written, relative to the repository:

    resources/database/10-storm.sql     formulas (table storm)
    resources/database/20-autocity.sql  cities with automatic choice by P and t
    resources/database/30-pipe.sql      pipe catalogue
    resources/database/40-table_g.sql   gravity-flow roof riser capacities
    tests/data/shipped-formulas-reference.csv
                                        the published coefficients of every shipped formula,
                                        for the test that evaluates each formula text

Everything that is a decision rather than a figure (city entries, titles, conditions, ids,
source texts, which pipe series ship) is written out in the tables below, so a change shows
up in review. Ids are fixed per city entry and must never be reused for another formula:
users hide database formulas by id in their own formula file.

The script stops with a message when a figure fails a plausibility check (see check_*).
"""

import csv
import math
import os
import re
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent

# Formula type codes (bit set of the formula record): result, unit, style 1, lg.
TYPE_Q_LSHA = 0x01 | 0x10 | 0x100 | 0x1000  # 4369: q in L/(s·ha), A includes 167
TYPE_I_MMMIN = 0x02 | 0x20 | 0x100 | 0x1000  # 4386: i in mm/min, A is A1

# The evaluator's constant e is 2.71828, so "LN" in a coefficient would be a logarithm to
# that base (6.7e-7 off). Natural logarithms are written as ln10·lg instead.
LN10 = "2.302585092994046"
LG_E = "0.4342944819032518"

# ---------------------------------------------------------------------------------------
# Source texts, one per document. Drafts, plans, guidelines, papers and republished copies
# say so in brackets; official notices and local standards carry no mark.

SOURCES = {
    "nanjing": "南京市水务局 宁水运管〔2024〕32号，2024年",
    "tianjin": "天津市地方标准 DB/T 29-236-2016，2016年",
    "shenzhen": "深圳市气象局、规划和自然资源局、水务局《深圳市分流域暴雨强度公式及查算图表（2024版）》，2024-12-23",
    "guangzhou": "广州市水务局、气象局《广州市暴雨强度公式编制与设计暴雨雨型研究技术报告（简本）》，2022年12月编制，2023-03-07发布",
    "changzhou": "常州市住房和城乡建设局 常住建〔2025〕156号，2025-12-04",
    "beijing": "北京市地方标准 DB11/T 969-2016，2016-10-19",
    "shanghai": "上海市地方标准 DB31/T 1043-2017，2017-03-08（据上海市水务局导则引用）",
    "chongqing-plan": "重庆市《中心城区排水防涝专项规划（修编）》，2022年1月（规划）",
    "chongqing-2017": "重庆市城乡建设委员会 渝建〔2017〕443号，2017年（据公开数据文件转载）",
    "shijiazhuang": "《干旱气象》2014年第32卷第4期（期刊论文）",
    "taiyuan": "太原市城乡管理局《雨水防涝综合规划》公示稿，2024年1月（规划，公示稿）",
    "shenyang": "沈阳市水务局通知，2026-02-12",
    "changchun": "长春市气象局 暴雨强度公式修编结果，2025-12-24",
    "hangzhou": "浙江省标准 DB33/T 1191-2020 附录A，2020-03-05（据转载文本）",
    "huhhot": "呼和浩特市住房和城乡建设局《海绵城市建设技术导则》，2023年7月（技术导则）",
    "hefei": "合肥市城乡建设局 暴雨强度公式2022年修订，2022年11月（据新闻报道）",
    "nanchang": "南昌市住房和城乡建设局《海绵城市建设技术导则（试行）》，2017年10月（技术导则）",
    "jinan": "济南市暴雨强度公式修订报告（2024），转引自期刊论文 doi:10.3880/j.issn.1004-6933.2024.05.006（期刊论文转引）",
    "zhengzhou": "郑州市自然资源和规划局《郑州市设计暴雨强度公式（2023）》，2023-02-01",
    "wuhan": "湖北省地方标准 DB42/T 征求意见稿，武汉市水务局，2020年9月（征求意见稿）",
    "changsha": "长沙市住房和城乡建设局 长住建发〔2023〕36号，2023-04-24",
    "nanning": "南宁市住房和城乡建设局 南住建〔2025〕19号，2025-01-16",
    "haikou": "海口市水务局《海口市暴雨强度公式（修订精简版）》，2026年6月",
    "chengdu": "成都市水务局 成水务发〔2026〕41号，2026-07-02",
    "xian": "西安市水务局、气象局 暴雨强度公式，2026-07-08",
    "lanzhou": "兰州市住房和城乡建设局 兰建字〔2023〕264号，2023-12-13",
    "guiyang": "《全国城市暴雨强度公式表》（2014版），贵阳市规划沿用，2010-10-26（汇编资料）",
    "kunming": "《人民长江》2009年第15期（期刊论文，非2015年官方版本）",
    "ningbo": "宁波市 甬DX/JS 021-2023，2023年（技术导则）",
    "xiamen": "福建省工程建设地方标准 DBJ 征求意见稿，2021年（征求意见稿）",
    "qingdao": "青岛市《海绵型建筑与小区建设技术指南（修编）》，2026年2月（技术指南）",
    "urumqi": "《乌鲁木齐地区暴雨强度公式（2013）》，2014-05-14，DB6501/T 036-2022 引用",
    "yinchuan": "《暴雨灾害》2018年第5期（期刊论文）",
    "xining": "《冰川冻土》2019年（期刊论文）",
    "dalian": "大连市气象服务中心 2015年12月，系数转引自期刊论文（期刊论文转引）",
}

# ---------------------------------------------------------------------------------------
# City entries. Each: (province, city, base id, autocity calc_type or None, autocityid,
# formulas). A formula is (kind, key, title, condition, area):
#   "official"  key = catalogue id of formulas-official.csv
#   "perP"      key = (city, zone) of formulas-official.csv: every fixed-P row of the zone,
#               ascending in P, condition "P=x", title "P=x"
#   "interval"  key = (city, zone, P_from) of formulas-interval-guangzhou-shenzhen.csv
# Formula ids are base + position (1, 2, …); prior is the position.

AUTO_PER_P = 1  # one formula per P, interpolated between
AUTO_CONDITION = 2  # chosen by the conditions

PER_P_ZONES = [
    # (province, city, zone, entry name, base id, autocityid, interval autocityid, source key)
    ("广东", "广州", "中心城区", "广州中心城区", 2000, 1, 21, "guangzhou"),
    ("广东", "广州", "花都区", "广州花都区", 2100, 2, 22, "guangzhou"),
    ("广东", "广州", "从化区", "广州从化区", 2200, 3, 23, "guangzhou"),
    ("广东", "广州", "番禺区", "广州番禺区", 2300, 4, 24, "guangzhou"),
    ("广东", "广州", "增城区", "广州增城区", 2400, 5, 25, "guangzhou"),
    ("广东", "深圳", "西部流域和水系", "深圳西部流域", 2500, 6, 26, "shenzhen"),
    ("广东", "深圳", "中部流域和水系", "深圳中部流域", 2600, 7, 27, "shenzhen"),
    ("广东", "深圳", "东部流域和水系", "深圳东部流域", 2700, 8, 28, "shenzhen"),
    ("广东", "深圳", "深汕特别合作区", "深圳深汕特别合作区", 2800, 9, 29, "shenzhen"),
    # 黄埔区 (六区, 20 years of the 黄埔 station) has only the figures of the second delivery.
    ("广东", "广州", "黄埔区", "广州黄埔区", 2900, 10, 38, "guangzhou"),
]
# The interval formulas of the same zones: a city entry of their own ("…（分区间公式）"),
# because a city has one autocity row. Interval ids: per-P base + 51, 52 (short duration),
# 53, 54 (long duration).
INTERVAL_SUFFIX = "（分区间公式）"
# The first interval coefficients came from a public transcription of the two reports; they
# are checked against the per-P formulas of the same report (check_interval_against_per_p).
INTERVAL_SOURCE_NOTE = "，分区间公式（系数转录本，已与同一报告的分P公式核对）"

# The second delivery (formulas-gz-sz-more*.csv), read from the official documents' own text
# and checked against their tables. Ids inside a zone's block of 100:
#   base + 9         the P = 1 formula of a zone whose P = 2 … 100 formulas shipped first
#   base + 11 … 19   the long-duration per-P formulas (P ascending)
#   base + 21, 22    the total formulas, short and long duration
#   base + 53, 54    the long-duration interval formulas
# A zone without a first delivery (黄埔区) numbers its short per-P formulas base + 1 … 9.
LATE_PER_P_SLOT = {"1": 9}
# Long-duration per-P formulas join the zone's per-P entry after its short ones, each
# family with its duration in the condition ("P=2|T≥1|T≤180", "P=2|T>180|T≤1440"): the
# automatic choice takes the formula of P and t, and interpolates in P within the family of
# t. Total formulas: an entry "…（总公式）" chosen by t.
TOTAL_SUFFIX = "（总公式）"
TOTAL_AUTOCITY = {"中心城区": 50, "花都区": 51, "从化区": 52, "番禺区": 53, "增城区": 54, "黄埔区": 55}
# Published duration ranges (min): short 1–180, long 180 < t ≤ 1440.
SHORT_T = "T≥1|T≤180"
LONG_T = "T>180|T≤1440"

# Rows shipped hidden, with the reason appended to their source text.
DOUBTFUL = {
    "guangzhou-番禺区-short-total-2022":
        "（不显示：文本副本的数字次序错乱，读作C=0.750、A=3716.771，C=0.753亦有可能，待与原件核对）",
    "guangzhou-增城区-short-total-2022":
        "（不显示：文本副本的数字次序错乱，读作A=1964.595、b=8.025，待与原件核对）",
}
# Rows of the second delivery that do not ship: older formulas of other cities, for reference.
NOT_SHIPPED = {
    "wuhan-city-2013-old": "older than the shipped 2020 draft; lg(P + 0.66) shape",
    "nanning-city-2015-old": "superseded by the shipped 2025 notice",
    "beijing-classic": "superseded by DB11/T 969-2016",
    "jinan-classic": "superseded by the shipped 2024 revision",
}

CITIES = [
    ("北京", "北京第I区（山区乡镇）", 1000, AUTO_CONDITION, 30, [
        ("official", "beijing-zone1-short-2016", "第I区 t≤5min", "T≥1|T≤5", "北京市第I区（山区乡镇）"),
        ("official", "beijing-zone1-long-2016", "第I区 5<t≤1440min", "T>5|T≤1440", "北京市第I区（山区乡镇）"),
    ]),
    ("北京", "北京第II区（其余地区）", 1010, AUTO_CONDITION, 31, [
        ("official", "beijing-zone2-short-2016", "第II区 t≤5min", "T≥1|T≤5", "北京市第II区（山区乡镇以外的其余地区）"),
        ("official", "beijing-zone2-long-2016", "第II区 5<t≤1440min", "T>5|T≤1440", "北京市第II区（山区乡镇以外的其余地区）"),
    ]),
    ("天津", "天津", 1020, None, None, [
        ("official", "tianjin-I区-2016", "I区", "", "天津市暴雨分区I区"),
        ("official", "tianjin-II区-2016", "II区", "", "天津市暴雨分区II区"),
        ("official", "tianjin-III区-2016", "III区", "", "天津市暴雨分区III区"),
        ("official", "tianjin-IV区-2016", "IV区", "", "天津市暴雨分区IV区"),
    ]),
    ("上海", "上海", 1030, None, None, [
        ("official", "shanghai-all-2017", "总公式（全市）", "", "上海市全市"),
    ]),
    ("重庆", "中心城区", 1040, None, None, [
        ("official", "chongqing-shapingba-2022", "两江之间", "",
         "重庆市中心城区两江之间：沙坪坝区、渝中区、九龙坡区、大渡口区、北碚区江南部分"),
        ("official", "chongqing-banan-2022", "长江以南", "", "重庆市中心城区长江以南：巴南区、南岸区"),
        ("official", "chongqing-yubei-2022", "两江以北", "", "重庆市中心城区两江以北：渝北区、江北区、北碚区江北部分"),
    ]),
    ("河北", "石家庄", 1050, None, None, [
        ("official", "shijiazhuang-city-2014", "总公式（城区）", "", "石家庄市城区"),
    ]),
    ("山西", "太原", 1060, AUTO_CONDITION, 32, [
        ("official", "taiyuan-chengbei-2024", "中心城区 t<60min", "T<60", "太原市中心城区"),
        # Published as t > 60; t = 60 itself is given to this formula so that the common
        # input 60 min does not end without a formula.
        ("official", "taiyuan-chengnan-2024", "中心城区 t≥60min", "T≥60", "太原市中心城区"),
    ]),
    ("山西", "太原清徐县", 1070, None, None, [
        ("official", "taiyuan-qingxu-2024", "总公式（清徐县）", "", "太原市清徐县"),
    ]),
    ("山西", "太原阳曲县", 1080, None, None, [
        ("official", "taiyuan-yangqu-2024", "总公式（阳曲县）", "", "太原市阳曲县"),
    ]),
    ("内蒙古", "呼和浩特", 1090, None, None, [
        ("official", "huhhot-city-2023", "总公式（市区短历时）", "", "呼和浩特市市区"),
    ]),
    ("辽宁", "沈阳", 1100, None, None, [
        ("official", "shenyang-city-2026", "总公式（中心城区）", "", "沈阳市中心城区（沈阳站）"),
        ("official", "shenyang-sujiatun-2026", "苏家屯区/经开区", "", "沈阳市苏家屯区、经济技术开发区"),
        ("official", "shenyang-shenbei-2026", "沈北新区", "", "沈阳市沈北新区"),
    ]),
    ("辽宁", "大连", 1110, None, None, [
        ("official", "dalian-city-2015", "总公式（中心城区）", "", "大连市中心城区"),
    ]),
    ("吉林", "长春", 1120, None, None, [
        ("official", "changchun-short-2025", "短历时", "", "长春市"),
        ("official", "changchun-long-2025", "长历时", "", "长春市"),
    ]),
    ("江苏", "南京", 1130, None, None, [
        ("official", "nanjing-south-2024", "江南区域", "", "南京市江南区域"),
        ("official", "nanjing-north-2024", "江北区域", "", "南京市江北区域"),
    ]),
    ("江苏", "常州", 1140, None, None, [
        ("official", "changzhou-short-2025", "总公式（短历时）", "", "常州市"),
    ]),
    ("浙江", "杭州", 1150, None, None, [
        ("official", "hangzhou-main-2020", "总公式（主城区）", "", "杭州市主城区"),
    ]),
    ("浙江", "宁波", 1160, None, None, [
        ("official", "ningbo-haishu-2023", "海曙区/鄞州区/江北区", "", "宁波市海曙区、鄞州区、江北区"),
        ("official", "ningbo-zhenhai-2023", "镇海区", "", "宁波市镇海区"),
        ("official", "ningbo-beilun-2023", "北仑区", "", "宁波市北仑区"),
        ("official", "ningbo-fenghua-2023", "奉化区", "", "宁波市奉化区"),
    ]),
    ("安徽", "合肥", 1170, None, None, [
        ("official", "hefei-city-2022", "总公式（主城区）", "", "合肥市主城区"),
    ]),
    ("福建", "厦门", 1180, None, None, [
        ("official", "xiamen-main-2021", "总公式（主城区）", "", "厦门市主城区"),
        ("official", "xiamen-tongan-2021", "同安区", "", "厦门市同安区"),
    ]),
    ("江西", "南昌", 1190, None, None, [
        ("official", "nanchang-city-2017", "总公式（城市规划区）", "", "南昌市城市规划区"),
    ]),
    ("山东", "济南", 1200, None, None, [
        ("official", "jinan-city-2024", "总公式（主城区）", "", "济南市主城区"),
    ]),
    ("山东", "青岛", 1210, None, None, [
        ("official", "qingdao-city-2026", "总公式（市辖区）", "", "青岛市市辖区"),
    ]),
    ("河南", "郑州", 1220, None, None, [
        ("official", "zhengzhou-main-2023", "总公式（主城区等）", "", "郑州市主城区等（巩义市、登封市、新密市除外）"),
        ("official", "zhengzhou-gongyi-2023", "巩义市", "", "郑州市巩义市"),
        ("official", "zhengzhou-dengfeng-2023", "登封市", "", "郑州市登封市"),
        ("official", "zhengzhou-xinmi-2023", "新密市", "", "郑州市新密市"),
    ]),
    ("湖北", "武汉", 1230, None, None, [
        ("official", "wuhan-city-2020", "总公式（中心城区）", "", "武汉市中心城区"),
    ]),
    ("湖南", "长沙", 1240, AUTO_CONDITION, 33, [
        ("official", "changsha-short-2022", "主城区 2≤P≤10", "P≥2|P≤10", "长沙市主城区"),
        ("official", "changsha-highP-2022", "主城区 10<P≤100", "P>10|P≤100", "长沙市主城区"),
    ]),
    ("广西", "南宁", 1250, None, None, [
        ("official", "nanning-city-2024", "总公式（城区）", "", "南宁市城区（6个城区）"),
    ]),
    # Haikou converts P into PE = 1/(ln P − ln(P − 1)) before the formula: shipped as free-form
    # formulas (see haikou_texts), which the automatic choice cannot use, so no autocity row.
    ("海南", "海口", 1260, None, None, [
        ("haikou", "haikou-short-2025", "总公式I（2≤P≤10，5≤t≤180min）", "", "海口市"),
        ("haikou", "haikou-long-2025", "总公式II（2≤P≤100，5≤t≤1440min；P>10时t≤180min）", "", "海口市"),
    ]),
    ("四川", "成都第1降雨分区", 1270, AUTO_CONDITION, 34, [
        ("official", "chengdu-short-z1z2-2026", "第1降雨分区 短历时 5≤t≤180min", "T≥5|T≤180", "成都市第1降雨分区"),
        # Published as 181–1440 min in whole minutes: the split is read as t > 180.
        ("official", "chengdu-long-z1-2026", "第1降雨分区 长历时 180<t≤1440min", "T>180|T≤1440", "成都市第1降雨分区"),
    ]),
    ("四川", "成都第2降雨分区", 1280, AUTO_CONDITION, 35, [
        ("official", "chengdu-short-z1z2-2026", "第2降雨分区 短历时 5≤t≤180min", "T≥5|T≤180", "成都市第2降雨分区"),
        ("official", "chengdu-long-z2-2026", "第2降雨分区 长历时 180<t≤1440min", "T>180|T≤1440", "成都市第2降雨分区"),
    ]),
    ("四川", "成都第3降雨分区", 1290, AUTO_CONDITION, 36, [
        ("official", "chengdu-short-z3-2026", "第3降雨分区 短历时 5≤t≤180min", "T≥5|T≤180", "成都市第3降雨分区"),
        ("official", "chengdu-long-z3-2026", "第3降雨分区 长历时 180<t≤1440min", "T>180|T≤1440", "成都市第3降雨分区"),
    ]),
    # b depends on P: an interval-variable coefficient, evaluated on the automatic path only.
    ("贵州", "贵阳", 1300, AUTO_CONDITION, 37, [
        ("guiyang", "guiyang-city-2014", "总公式（全市）", "", "贵阳市"),
    ]),
    ("云南", "昆明", 1310, None, None, [
        ("official", "kunming-city-2009", "总公式（中心城区）", "", "昆明市中心城区（大观楼站）"),
    ]),
    ("陕西", "西安", 1320, None, None, [
        ("official", "xian-short-2026", "中心城区 短历时", "", "西安市中心城区"),
        ("official", "xian-long-2026", "中心城区 长历时", "", "西安市中心城区"),
    ]),
    ("甘肃", "兰州", 1330, None, None, [
        ("official", "lanzhou-city-2023", "总公式（中心城区）", "", "兰州市中心城区"),
    ]),
    ("青海", "西宁", 1340, None, None, [
        ("official", "xining-city-2019", "总公式（城区）", "", "西宁市城区"),
    ]),
    ("宁夏", "银川", 1350, None, None, [
        ("official", "yinchuan-city-2018", "总公式（城区）", "", "银川市城区"),
    ]),
    ("新疆", "乌鲁木齐", 1360, None, None, [
        ("official", "urumqi-city-2013", "总公式（中心城区）", "", "乌鲁木齐市中心城区"),
    ]),
]

# Catalogue id prefix → source key.
SOURCE_OF_PREFIX = {
    "nanjing": "nanjing", "tianjin": "tianjin", "shenzhen": "shenzhen", "guangzhou": "guangzhou",
    "changzhou": "changzhou", "beijing": "beijing", "shanghai": "shanghai",
    "chongqing": "chongqing-plan", "shijiazhuang": "shijiazhuang", "taiyuan": "taiyuan",
    "shenyang": "shenyang", "changchun": "changchun", "hangzhou": "hangzhou", "huhhot": "huhhot",
    "hefei": "hefei", "nanchang": "nanchang", "jinan": "jinan", "zhengzhou": "zhengzhou",
    "wuhan": "wuhan", "changsha": "changsha", "nanning": "nanning", "haikou": "haikou",
    "chengdu": "chengdu", "xian": "xian", "lanzhou": "lanzhou", "guiyang": "guiyang",
    "kunming": "kunming", "ningbo": "ningbo", "xiamen": "xiamen", "qingdao": "qingdao",
    "urumqi": "urumqi", "yinchuan": "yinchuan", "xining": "xining", "dalian": "dalian",
}

# Chongqing districts: city = district or county; id = 5000 + row number of the file. Rows
# of one district ("北碚区北部", "北碚区南部") become one city with one formula per part.
CHONGQING_BASE_ID = 5000
CHONGQING_SPLIT = {"北碚区北部": ("北碚区", "北部（江北）"), "北碚区南部": ("北碚区", "南部（江南）")}

# ---------------------------------------------------------------------------------------
# Pipe catalogue. Order matters: the main window takes the 4th row for the roof modes and
# the 8th for the outdoor modes.

PIPES = [
    # (name, class, metal, prefix, roughness, data table, note). Metal decides the velocity
    # limit of GB 50014 (metal pipes 10 m/s, non-metal 5 m/s); the class only picks the
    # riser table.
    ("柔性接口铸铁排水管", "铸铁管", 1, "DN", 0.013, "cast_iron_drain",
     "GB/T 12772 W型柔性接口机制排水铸铁管，外径×壁厚见标准尺寸表（回忆值，与标准常用值一致）；"
     "计算内径=外径−2×壁厚；n=0.013（GB 50014 陶土管/铸铁管）"),
    ("焊接钢管", "钢管", 1, "DN", 0.012, "steel_welded",
     "GB/T 3091 低压流体输送用焊接钢管 普通钢管，外径×壁厚见标准尺寸表（回忆值，与标准常用值一致）；"
     "计算内径=外径−2×壁厚；n=0.012（GB 50014 钢管）"),
    ("镀锌钢管", "钢管", 1, "DN", 0.012, "steel_welded",
     "GB/T 3091 热浸镀锌焊接钢管，尺寸同焊接钢管普通钢管（回忆值，与标准常用值一致）；"
     "计算内径=外径−2×壁厚；n=0.012（GB 50014 钢管）"),
    ("PVC-U排水管", "塑料管", 0, "dn", 0.009, "pvc_u_drain",
     "GB/T 5836.1-2018 建筑排水用硬聚氯乙烯（PVC-U）管材：50×2.0、75×2.3、90×3.0、110×3.2 见公开转载；"
     "125×3.2、160×4.0、200×4.9、250×6.2、315×7.7 为标准尺寸表回忆值，与 GB 50015-2019 "
     "重力流屋面雨水立管泄流量表所列规格一致；计算内径=外径−2×壁厚；n=0.009（GB 50014 塑料管0.009～0.010）"),
    ("HDPE双壁波纹管（外径系列）", "塑料管", 0, "dn", 0.010, "hdpe_corrugated_OD",
     "GB/T 19472.1 埋地用聚乙烯双壁波纹管 DN/OD 系列，计算内径取标准表最小平均内径（回忆值，与标准常用值一致）；"
     "n=0.010（GB 50014 塑料管0.009～0.010，取上限）"),
    ("PVC-U埋地排水管（SG78）", "塑料管", 0, "dn", 0.010, "pvc_u_buried_old",
     "轻工业部 SG78-80-75 埋地排水硬聚氯乙烯管：外径×壁厚 200×6、315×9.5、400×12 见公开转载；"
     "计算内径=外径−2×壁厚；n=0.010（GB 50014 塑料管0.009～0.010，取上限）"),
    ("钢筋混凝土管", "铸铁管", 0, "DN", 0.013, None,
     "GB/T 11836 混凝土和钢筋混凝土排水管，公称直径即内径，计算内径=公称直径（常用规格）；"
     "壁厚取 GB/T 11836-2009 钢筋混凝土排水管最小壁厚（为公称内径的1/10，回忆值，与标准常用值一致），"
     "外径=内径+2×壁厚，覆土算至管外顶；"
     "n=0.013（GB 50014 混凝土管0.013～0.014）；管材类别记为铸铁管（非塑料刚性管），"
     "只影响立管泄流量表的选用；属非金属管，最大设计流速5m/s（GB 50014）"),
    ("HDPE双壁波纹管", "塑料管", 0, "DN", 0.010, "hdpe_corrugated_ID",
     "GB/T 19472.1 埋地用聚乙烯双壁波纹管 DN/ID 系列，计算内径取标准表最小平均内径（回忆值，与标准常用值一致）；"
     "n=0.010（GB 50014 塑料管0.009～0.010，取上限）；室外雨水管的常用管材；标准未列外径，"
     "覆土按公称直径算至管顶（实际外径更大）"),
]

# Reinforced concrete pipe: the nominal diameter is the inner diameter (GB/T 11836); the
# usual sizes of storm sewers.
RC_PIPE_SIZES = ["300", "400", "500", "600", "700", "800", "900", "1000", "1100", "1200",
                 "1350", "1500", "1650", "1800", "2000"]
# Its minimum wall thickness (mm) by GB/T 11836-2009 (钢筋混凝土排水管, 最小壁厚), a tenth of
# the inner diameter for these sizes: the outer diameter inner + 2·wall is where the cover of
# GB 50014 is measured to.
RC_PIPE_WALLS = {d: str(int(d) // 10) for d in RC_PIPE_SIZES}

# Sizes of the data tables that ship; a MEMORY figure ships only where it agrees with the
# standard's well-known table (see the notes above and resources/database/README.md).
PIPE_SIZE_FILTER = {
    # dn32/dn40 are waste-pipe sizes, never storm pipes.
    "pvc_u_drain": lambda r: r["OD_mm"] not in ("32", "40"),
}

# Riser capacities of GB 50015-2019 (重力流屋面雨水排水立管的泄流量). The data file keeps the
# figures as recollections of the printed table; 钢管 159×4.5 is 27.8 L/s, not the 27.00 of
# the data file: the other seven steel sizes follow capacity ∝ d^(8/3) within 0.2 %, 27.8 is
# the value that progression gives (27.00 would be 2.7 % off), and it is the project lead's
# recollection of the table as well.
RISER_OVERRIDE = {("钢管", "159x4.5"): "27.80"}
RISER_NOTE = {
    "塑料管": "GB 50015-2019 重力流屋面雨水排水立管的泄流量表（表5.2.24），塑料管（外径×壁厚）；据规范表格回忆值，"
              "数值符合泄流量∝d^(8/3)的规律；旧版 GB 50015-2003 第4.9.22条数值已作废不用",
    "铸铁管": "GB 50015-2019 重力流屋面雨水排水立管的泄流量表（表5.2.24），铸铁管（公称直径）；据规范表格回忆值，"
              "数值符合泄流量∝d^(8/3)的规律",
    "钢管": "GB 50015-2019 重力流屋面雨水排水立管的泄流量表（表5.2.24），钢管（外径×壁厚）；据规范表格回忆值，"
            "数值符合泄流量∝d^(8/3)的规律",
}


def fail(message):
    sys.exit("make_formula_sql: " + message)


def read_csv(path):
    with open(path, encoding="utf-8", newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    return list(csv.DictReader(lines))


def published(text):
    """A range value as published: empty or bracketed (a catalogue default) is None."""
    text = (text or "").strip()
    if not text or text.startswith("("):
        return None
    return text


def sql_text(value):
    if value is None:
        return "NULL"
    return "'" + str(value).replace("'", "''") + "'"


def plain(number_text):
    """Coefficient text as published, only trimmed; must read as a plain decimal."""
    text = number_text.strip()
    try:
        float(text)
    except ValueError:
        fail(f"not a number: {number_text!r}")
    if text.startswith(("+", "-")) or "e" in text.lower():
        fail(f"coefficient must be a plain unsigned decimal: {number_text!r}")
    return text


def log_term(p1, p2, p3):
    """p1 + p2·ln(P − p3) in the coefficient syntax of the program (see LN10)."""
    p3v = float(p3)
    inner = f"P-{p3}" if p3v >= 0 else f"P+{p3.lstrip('-')}"
    if p1.startswith("-"):
        # The evaluator has no unary minus: a negative constant goes after the logarithm.
        if p2.startswith("-"):
            fail(f"coefficient {p1}{p2}·ln(P−{p3}) has no term to lead with")
        return f"{p2.lstrip('+')}*{LN10}LG({inner})-{p1[1:]}"
    sign = "-" if p2.startswith("-") else "+"
    return f"{p1}{sign}{p2.lstrip('+-')}*{LN10}LG({inner})"


def haikou_texts(A, C, b, n):
    """Numerator and denominator of a free-form formula with P replaced by
    PE = 1/(ln P − ln(P − 1)) = lg e / (lg P − lg(P − 1)). The program turns "lg(P)" and
    "lg(P-1)" into its logarithm operator; the outer logarithm is written with it directly."""
    numerator = f"{A}*(1+{C}*10g({LG_E}/(lg(P)-lg(P-1))))"
    denominator = f"(t+{b})^{n}"
    return numerator, denominator


# ---------------------------------------------------------------------------------------
# Plausibility checks of the figures (not of the program): they stop the script.

def intensity_q(unit, A, C, b, n, P, t):
    q = A * (1 + C * math.log10(P)) / (t + b) ** n
    return q if unit == "q" else q / 0.006


def check_formula_values(label, unit, A, C, b, n, p_lo=1.0, p_hi=100.0):
    """q between 10 and 2000 L/(s·ha) at 60 min and at most 8000 at 5 min, rising with P and
    falling with t: catches a shifted decimal point or an exchanged coefficient."""
    for P in (max(p_lo, 1.0), min(p_hi, 100.0)):
        q5, q60 = intensity_q(unit, A, C, b, n, P, 5), intensity_q(unit, A, C, b, n, P, 60)
        if not (10 < q60 < q5 < 8000 and q60 < 2000):
            fail(f"{label}: implausible intensities q(5)={q5:.1f}, q(60)={q60:.1f} at P={P}")
    if C < 0 or intensity_q(unit, A, C, b, n, p_hi, 10) < intensity_q(unit, A, C, b, n, p_lo, 10):
        fail(f"{label}: intensity falls with P")


def check_interval_against_per_p(interval_rows, per_p):
    """The interval formulas and the per-P formulas of one zone and duration range come from
    the same report: at every published P the two give the same intensity within 0.5 %
    (t = 5, 60, 180 min for short durations, 240, 360, 720, 1440 min for long ones)."""
    for row in interval_rows:
        lo, hi = float(row["P_from"]), float(row["P_to"])
        long = row.get("duration") == "long"
        for P, (A, b, n) in per_p[(row["city"], row["zone"], long)].items():
            # P = 10 belongs to the upper interval (see interval_family)
            if not (lo <= P < hi if lo == 1 else lo <= P <= hi):
                continue
            coeff = {name: float(row[f"{name}_p1"]) + float(row[f"{name}_p2"])
                     * math.log(P - float(row[f"{name}_p3"])) for name in ("A", "b", "n")}
            for t in (240, 360, 720, 1440) if long else (5, 60, 180):
                ratio = (167 * coeff["A"] / (t + coeff["b"]) ** coeff["n"]) / (A / (t + b) ** n)
                if abs(ratio - 1) > 0.005:
                    fail(f"interval formula {row['city']} {row['zone']} is {(ratio - 1) * 100:.2f} % "
                         f"off its P={P:g} formula at t={t}")


def check_riser_progression(rows):
    """Within a class, flow/d^(8/3) stays within 3 % of the class median (d: the inner
    diameter for plastic and steel, DN for cast iron): a transcription slip in one size shows
    up as an outlier. The printed table keeps to it within 0.5 % except the two smallest
    plastic sizes (1.4 % and 2.6 %)."""
    by_class = {}
    for cls, label, d_inner, flow in rows:
        by_class.setdefault(cls, []).append((label, flow / d_inner ** (8 / 3)))
    for cls, values in by_class.items():
        ks = sorted(k for _, k in values)
        median = ks[len(ks) // 2]
        for label, k in values:
            if abs(k / median - 1) > 0.03:
                fail(f"riser capacity {cls} {label} is off the d^(8/3) progression by "
                     f"{(k / median - 1) * 100:.1f} %")


# ---------------------------------------------------------------------------------------

REFERENCE_COLUMNS = [
    "id", "province", "city", "form", "unit", "A", "C", "b", "n", "P_fixed",
    "A_p1", "A_p2", "A_p3", "b_p1", "b_p2", "b_p3", "n_p1", "n_p2", "n_p3", "b_pow",
    "P_min", "P_min_open", "P_max", "P_max_open", "t_min", "t_min_open", "t_max", "t_max_open",
    "origin",
]


def open_bounds(row):
    rule = row.get("special_rule", "")
    return {
        "t_min_open": "t lower bound open" in rule,
        "t_max_open": "t upper bound open" in rule,
        "P_min_open": "P lower bound open" in rule,
        "P_max_open": False,
    }


class Builder:
    def __init__(self, data_dir):
        self.data_dir = Path(data_dir)
        self.official = {r["id"]: r for r in read_csv(self.data_dir / "formulas-official.csv")}
        self.interval = read_csv(self.data_dir / "formulas-interval-guangzhou-shenzhen.csv")
        self.chongqing = read_csv(self.data_dir / "formulas-chongqing-districts.csv")
        self.more = {r["id"]: r for r in read_csv(self.data_dir / "formulas-gz-sz-more.csv")}
        self.more_interval = read_csv(self.data_dir / "formulas-gz-sz-more-interval.csv")
        self.used_more = set()
        self.pipes = read_csv(self.data_dir / "pipes-and-risers.csv")
        self.storm = []  # (comment or None, sql)
        self.autocity = []
        self.reference = []
        self.used_official = set()
        self.ids = set()
        self.names = set()

    # -- rows -----------------------------------------------------------------------------

    def add_storm(self, fid, province, city, ftype, a1, c, a1c, b, n, area, source, title,
                  condition, prior, hide=None):
        if fid in self.ids or not 0 < fid < 50000:
            fail(f"formula id {fid} used twice or out of range")
        self.ids.add(fid)
        if "(" in city or ")" in city:
            fail(f"ASCII bracket in city name {city!r}")
        self.storm.append(
            "INSERT INTO storm (id, province, city, type, a1, c, a1c, b, n, area, source, title, "
            "condition, hide, prior) VALUES ("
            + ", ".join([str(fid), sql_text(province), sql_text(city), str(ftype), sql_text(a1),
                         sql_text(c), sql_text(a1c), sql_text(b), sql_text(n), sql_text(area),
                         sql_text(source), sql_text(title), sql_text(condition or None),
                         "'1'" if hide else "NULL",
                         str(prior)])
            + ");")

    def add_autocity(self, autocityid, province, city, calc_type):
        self.autocity.append(
            f"INSERT INTO autocity (autocityid, province, city, calc_type, deleted) VALUES "
            f"({autocityid}, {sql_text(province)}, {sql_text(city)}, {calc_type}, NULL);")

    def add_reference(self, **values):
        row = {k: "0" if k.endswith("_open") else "" for k in REFERENCE_COLUMNS}
        for k, v in values.items():
            if k not in row:
                fail(f"unknown reference column {k}")
            row[k] = "1" if v is True else ("0" if v is False else ("" if v is None else str(v)))
        self.reference.append(row)

    def city_entry(self, province, city):
        key = (province, city)
        if key in self.names:
            fail(f"city {province}-{city} defined twice")
        self.names.add(key)

    def official_row(self, cid):
        if cid not in self.official:
            fail(f"unknown catalogue id {cid}")
        self.used_official.add(cid)
        return self.official[cid]

    @staticmethod
    def source_of(cid):
        return SOURCES[SOURCE_OF_PREFIX[cid.split("-")[0]]]

    def reference_ranges(self, row):
        bounds = open_bounds(row)
        return dict(P_min=published(row["P_min"]), P_max=published(row["P_max"]),
                    t_min=published(row["t_min"]), t_max=published(row["t_max"]), **bounds)

    # -- formula kinds --------------------------------------------------------------------

    def p_formula(self, fid, province, city, prior, cid, title, condition, area):
        row = self.official_row(cid)
        if row["kind"] != "P-formula" or row["special_rule"] not in ("", "t lower bound open",
                                                                     "t upper bound open",
                                                                     "P lower bound open"):
            fail(f"{cid}: not a plain P-formula")
        unit = "q" if row["unit"] == "L/(s·ha)" else "i"
        A, C, b, n = (plain(row[k]) for k in ("A", "C", "b", "n"))
        check_formula_values(cid, unit, float(A), float(C), float(b), float(n),
                             float(published(row["P_min"]) or 1), float(published(row["P_max"]) or 100))
        self.add_storm(fid, province, city, TYPE_Q_LSHA if unit == "q" else TYPE_I_MMMIN,
                       A, C, None, b, n, area, self.source_of(cid), title, condition, prior)
        self.add_reference(id=fid, province=province, city=city, form="P-formula", unit=unit,
                           A=A, C=C, b=b, n=n, origin=cid, **self.reference_ranges(row))

    def guiyang_formula(self, fid, province, city, prior, cid, title, condition, area):
        row = self.official_row(cid)
        rule = row["special_rule"].replace(" ", "")
        if rule != f"b:={row['b']}*P^0.031":
            fail(f"{cid}: unexpected rule {row['special_rule']!r}")
        A, C, b, n = (plain(row[k]) for k in ("A", "C", "b", "n"))
        check_formula_values(cid, "q", float(A), float(C), float(b), float(n))
        self.add_storm(fid, province, city, TYPE_Q_LSHA, A, C, None, f"{b}*P^0.031", n, area,
                       self.source_of(cid), title, condition, prior)
        self.add_reference(id=fid, province=province, city=city, form="P-formula", unit="q",
                           A=A, C=C, b=b, n=n, b_pow="0.031", origin=cid,
                           **self.reference_ranges(row))

    def haikou_formula(self, fid, province, city, prior, cid, title, condition, area):
        row = self.official_row(cid)
        if not row["special_rule"].startswith("P->PE") or row["unit"] != "mm/min":
            fail(f"{cid}: unexpected Haikou row")
        A, C, b, n = (plain(row[k]) for k in ("A", "C", "b", "n"))
        numerator, denominator = haikou_texts(A, C, b, n)
        self.add_storm(fid, province, city, TYPE_I_MMMIN, "@", numerator, denominator, None,
                       None, area, self.source_of(cid), title, condition, prior)
        self.add_reference(id=fid, province=province, city=city, form="PE", unit="i",
                           A=A, C=C, b=b, n=n, origin=cid, **self.reference_ranges(row))

    # -- the Guangzhou and Shenzhen zones -------------------------------------------------

    def more_rows(self, city, zone, duration, kind):
        """Rows of the second delivery for one zone: duration "short" or "long", kind
        "fixed-P" (ascending in P) or "P-formula" (the total formula)."""
        zones = {zone, f"{zone} 短历时"} if duration == "short" else {f"{zone} 长历时"}
        if kind == "P-formula":
            zones = {f"{z} 总公式" for z in zones}
        rows = [r for r in self.more.values()
                if r["city"] == city and r["zone"] in zones and r["kind"] == kind]
        self.used_more.update(r["id"] for r in rows)
        return sorted(rows, key=lambda r: float(r["P_fixed"] or 0))

    @staticmethod
    def table_of(row):
        """The table or page a row of the second delivery was read from ("表4-1", "表1",
        "短历时4.3节总公式（第9页）"), for its source text."""
        note = row["notes"].split("；")[0]
        found = re.match(r"表[0-9-]+|.*?（第\d+页）", note)
        if not found:
            fail(f"{row['id']}: no table in the notes")
        return found.group(0)

    def per_p_rows(self, province, entry, area, rows, long, durations=None, first_prior=1):
        """One formula per P, prior ascending in P from first_prior; rows are (id, row,
        source). `durations` (SHORT_T or LONG_T) joins the condition when the zone has both."""
        rows = sorted(rows, key=lambda x: float(x[1]["P_fixed"]))
        for prior, (fid, row, source) in enumerate(rows, start=first_prior):
            P = plain(row["P_fixed"])
            A, b, n = (plain(row[key]) for key in ("A", "b", "n"))
            check_formula_values(row["id"], "q", float(A), 0.0, float(b), float(n), float(P), float(P))
            condition = f"P={P}" + (f"|{durations}" if durations else "")
            title = f"P={P}" + (" 长历时" if long else "")
            self.add_storm(fid, province, entry, TYPE_Q_LSHA, A, "0", None, b, n, area, source,
                           title, condition, prior)
            self.add_reference(id=fid, province=province, city=entry, form="fixed-P",
                               unit="q", A=A, b=b, n=n, P_fixed=P,
                               t_min=published(row["t_min"]), t_min_open=long,
                               t_max=published(row["t_max"]), origin=row["id"])
        return {float(row["P_fixed"]): (float(row["A"]), float(row["b"]), float(row["n"]))
                for _, row, _ in rows}

    def per_p_family(self, province, city, zone, entry, base, autocityid, source_key):
        first = [r for r in self.official.values()
                 if r["city"] == city and r["zone"] == zone and r["kind"] == "fixed-P"]
        first.sort(key=lambda r: float(r["P_fixed"]))
        late = self.more_rows(city, zone, "short", "fixed-P")
        if len(first) + len(late) < 2:
            fail(f"{city} {zone}: fewer than two per-P formulas")
        self.used_official.update(r["id"] for r in first)
        rows = [(base + k, r, SOURCES[source_key]) for k, r in enumerate(first, start=1)]
        for k, r in enumerate(late, start=1):
            if first and r["P_fixed"] not in LATE_PER_P_SLOT:
                fail(f"{r['id']}: no id slot for a late P={r['P_fixed']} formula")
            fid = base + (LATE_PER_P_SLOT[r["P_fixed"]] if first else k)
            rows.append((fid, r, f"{SOURCES[source_key]}，{self.table_of(r)}"))
        self.city_entry(province, entry)
        split_by_t = bool(self.more_rows(city, zone, "long", "fixed-P"))
        per_p = self.per_p_rows(province, entry, f"{city}市{zone}", rows, False,
                                SHORT_T if split_by_t else None)
        self.add_autocity(autocityid, province, entry, AUTO_PER_P)
        return per_p

    def long_per_p_family(self, province, city, zone, entry, base, source_key, short_count):
        """The long-duration per-P formulas, after the short ones of the same entry."""
        rows = self.more_rows(city, zone, "long", "fixed-P")
        if not rows:
            return None
        if len(rows) > 9:
            fail(f"{city} {zone}: more long-duration formulas than ids")
        return self.per_p_rows(
            province, entry, f"{city}市{zone}",
            [(base + 10 + k, r, f"{SOURCES[source_key]}，{self.table_of(r)}，长历时")
             for k, r in enumerate(rows, start=1)], True, LONG_T, short_count + 1)

    def total_family(self, province, city, zone, entry, base, source_key):
        """The zone's total formulas (q = A(1 + C·lgP)/(t + b)^n), short and long duration,
        chosen by t. A doubtful row ships hidden."""
        pairs = [("short", self.more_rows(city, zone, "short", "P-formula")),
                 ("long", self.more_rows(city, zone, "long", "P-formula"))]
        if not any(rows for _, rows in pairs):
            return
        entry += TOTAL_SUFFIX
        self.city_entry(province, entry)
        for prior, (duration, rows) in enumerate(pairs, start=1):
            if len(rows) != 1:
                fail(f"{city} {zone}: expected one {duration} total formula")
            row = rows[0]
            long = duration == "long"
            fid = base + 20 + prior
            A, C, b, n = (plain(row[k]) for k in ("A", "C", "b", "n"))
            check_formula_values(row["id"], "q", float(A), float(C), float(b), float(n),
                                 float(row["P_min"]), float(row["P_max"]))
            title = "总公式 长历时 180<t≤1440min" if long else "总公式 短历时 t≤180min"
            source = f"{SOURCES[source_key]}，{self.table_of(row)}" + DOUBTFUL.get(row["id"], "")
            hidden = row["id"] in DOUBTFUL
            if hidden != (row["trust"] != "official"):
                fail(f"{row['id']}: trust {row['trust']} but hidden={hidden}")
            self.add_storm(fid, province, entry, TYPE_Q_LSHA, A, C, None, b, n, f"{city}市{zone}",
                           source, title, LONG_T if long else SHORT_T, prior, hide=hidden)
            if not hidden:
                self.add_reference(id=fid, province=province, city=entry, form="P-formula",
                                   unit="q", A=A, C=C, b=b, n=n, P_min=row["P_min"],
                                   P_max=row["P_max"], t_min=row["t_min"], t_min_open=long,
                                   t_max=row["t_max"], origin=row["id"])
        self.add_autocity(TOTAL_AUTOCITY[zone], province, entry, AUTO_CONDITION)

    def interval_family(self, province, city, zone, entry, base, autocityid, source_key):
        first = [dict(r, duration="short", source=SOURCES[source_key] + INTERVAL_SOURCE_NOTE)
                 for r in self.interval if r["city"] == city and r["zone"] == zone]
        late = [dict(r, duration="long" if r["zone"].endswith("长历时") else "short",
                     source=f"{SOURCES[source_key]}，分区间公式（{r['source_title'].split()[-1]}）")
                for r in self.more_interval
                if r["city"] == city and r["zone"] in (f"{zone} 短历时", f"{zone} 长历时")]
        for r in late:
            if r["trust"] != "official" or not r["source_title"].split()[-1].startswith("表"):
                fail(f"interval {city} {r['zone']}: unexpected trust or source")
            r["zone"] = zone
        rows = []
        for duration in ("short", "long"):
            part = sorted((r for r in first + late if r["duration"] == duration),
                          key=lambda r: float(r["P_from"]))
            if part and [(r["P_from"], r["P_to"]) for r in part] != [("1", "10"), ("10", "100")]:
                fail(f"{city} {zone}: interval formulas must cover 1–10 and 10–100")
            rows += part
        split_by_t = any(r["duration"] == "long" for r in rows)
        self.city_entry(province, entry)
        for k, row in enumerate(rows, start=1):
            lo, hi = row["P_from"], row["P_to"]
            long = row["duration"] == "long"
            # The reports fit the lower formula to P = 2, 3, 5 and the upper one to P = 10 … 100:
            # at P = 10 the upper formula gives the published P = 10 formula, the lower one is
            # up to 8 % off. So P = 10 belongs to the upper interval.
            lower = lo == "1"
            condition = f"P≥{lo}|P<{hi}" if lower else f"P≥{lo}|P≤{hi}"
            title = f"{lo}≤P<{hi}" if lower else f"{lo}≤P≤{hi}"
            if split_by_t:
                condition += "|" + (LONG_T if long else SHORT_T)
                title += " 长历时" if long else " 短历时"
            coeff = {}
            for name in ("A", "b", "n"):
                p1, p2, p3 = (row[f"{name}_p{i}"].strip() for i in (1, 2, 3))
                for v in (p1, p2, p3):
                    float(v)
                coeff[name] = (p1, p2, p3)
            a1 = f"167*({log_term(*coeff['A'])})"
            self.add_storm(base + 50 + k, province, entry, TYPE_Q_LSHA, a1, "0", None,
                           log_term(*coeff["b"]), log_term(*coeff["n"]), f"{city}市{zone}",
                           row["source"], title, condition, k)
            self.add_reference(id=base + 50 + k, province=province, city=entry, form="interval",
                               unit="q",
                               A_p1=coeff["A"][0], A_p2=coeff["A"][1], A_p3=coeff["A"][2],
                               b_p1=coeff["b"][0], b_p2=coeff["b"][1], b_p3=coeff["b"][2],
                               n_p1=coeff["n"][0], n_p2=coeff["n"][1], n_p3=coeff["n"][2],
                               P_min=lo, P_min_open=False, P_max=hi, P_max_open=lower,
                               t_min="180" if long else "1", t_min_open=long,
                               t_max="1440" if long else "180",
                               origin=f"interval:{city}:{zone}:{row['duration']}:{lo}-{hi}")
        self.add_autocity(autocityid, province, entry, AUTO_CONDITION)
        return rows

    def chongqing_districts(self):
        source = SOURCES["chongqing-2017"]
        cities = {}
        for index, row in enumerate(self.chongqing, start=1):
            zone = row["zone"].strip()
            city, title = CHONGQING_SPLIT.get(zone, (zone, "总公式"))
            cities.setdefault(city, []).append((index, title, row))
        for city, entries in cities.items():
            self.city_entry("重庆", city)
            for prior, (index, title, row) in enumerate(entries, start=1):
                A, C, b, n = (plain(row[k]) for k in ("A(L/s·ha incl.167)", "C", "b", "n"))
                check_formula_values(f"重庆{row['zone']}", "q", float(A), float(C), float(b), float(n))
                area = "重庆市" + (row["zone"].strip() if title == "总公式" else city + title)
                fid = CHONGQING_BASE_ID + index
                self.add_storm(fid, "重庆", city, TYPE_Q_LSHA, A, C, None, b, n, area, source,
                               title, "", prior)
                self.add_reference(id=fid, province="重庆", city=city, form="P-formula",
                                   unit="q", A=A, C=C, b=b, n=n, origin=f"chongqing:{row['zone']}")

    # -- all ------------------------------------------------------------------------------

    def build_formulas(self):
        kinds = {"official": self.p_formula, "guiyang": self.guiyang_formula,
                 "haikou": self.haikou_formula}
        for province, city, base, calc_type, autocityid, formulas in CITIES:
            self.city_entry(province, city)
            for prior, (kind, cid, title, condition, area) in enumerate(formulas, start=1):
                kinds[kind](base + prior, province, city, prior, cid, title, condition, area)
            if calc_type is not None:
                self.add_autocity(autocityid, province, city, calc_type)
        for province, city, zone, entry, base, autocityid, interval_id, source_key in PER_P_ZONES:
            short = self.per_p_family(province, city, zone, entry, base, autocityid, source_key)
            per_p = {(city, zone, False): short,
                     (city, zone, True): self.long_per_p_family(province, city, zone, entry, base,
                                                                source_key, len(short))}
            self.total_family(province, city, zone, entry, base, source_key)
            rows = self.interval_family(province, city, zone, entry + INTERVAL_SUFFIX, base,
                                        interval_id, source_key)
            check_interval_against_per_p(rows, per_p)
        self.chongqing_districts()
        unused = sorted(set(self.official) - self.used_official)
        if unused:
            fail("catalogue rows not shipped and not excluded: " + ", ".join(unused))
        unused = sorted(set(self.more) - self.used_more - set(NOT_SHIPPED))
        if unused:
            fail("rows of the second delivery not shipped and not excluded: " + ", ".join(unused))

    def pipe_rows(self):
        out = []
        for name, cls, metal, prefix, roughness, table, note in PIPES:
            if table is None:
                nominal, inner = RC_PIPE_SIZES, RC_PIPE_SIZES
                walls = [RC_PIPE_WALLS[d] for d in RC_PIPE_SIZES]
            else:
                rows = [r for r in self.pipes if r["table"] == table]
                rows = [r for r in rows if PIPE_SIZE_FILTER.get(table, lambda r: True)(r)]
                if not rows:
                    fail(f"no sizes for {name}")
                nominal = [r["size_label"].lstrip("deDN") for r in rows]
                inner = [r["calc_ID_mm"] for r in rows]
                # The wall of a size where its standard gives it; the outer diameter of a dn
                # series is its nominal size, which its wall must agree with.
                walls = [r["wall_mm"] for r in rows]
                for r in rows:
                    if r["wall_mm"] and r["prefix"] == "dn" and float(r["OD_mm"]) != float(r["size_label"].lstrip("deDN")):
                        fail(f"{name} {r['size_label']}: outer diameter is not the nominal size")
                for r in rows:
                    if r["OD_mm"] and r["wall_mm"]:
                        expected = float(r["OD_mm"]) - 2 * float(r["wall_mm"])
                        if abs(expected - float(r["calc_ID_mm"])) > 0.05:
                            fail(f"{name} {r['size_label']}: inner diameter is not OD − 2·wall")
            for values in (nominal, inner):
                numbers = [float(v) for v in values]
                if numbers != sorted(numbers) or len(set(numbers)) != len(numbers):
                    fail(f"{name}: diameters not strictly ascending")
            if len(nominal) != len(inner):
                fail(f"{name}: diameter lists differ in length")
            if len(walls) != len(nominal):
                fail(f"{name}: wall list differs in length")
            wall_text = sql_text('|'.join(walls)) if any(walls) else "NULL"
            out.append(
                "INSERT INTO pipe (PipeName, PipeType, Metal, Diamter, InnerDiamter, Prefix, CrudeRadio, note, Wall) "
                f"VALUES ({sql_text(name)}, {sql_text(cls)}, {metal}, {sql_text('|'.join(nominal))}, "
                f"{sql_text('|'.join(inner))}, {sql_text(prefix)}, {roughness}, {sql_text(note)}, {wall_text});")
        return out

    def riser_rows(self):
        rows = [r for r in self.pipes if r["table"] == "riser_gravity_max"]
        out, progression = [], []
        for r in rows:
            cls, label = r["class"], r["size_label"]
            flow = RISER_OVERRIDE.get((cls, label), r["value"])
            if cls == "铸铁管":
                diameter = label.lstrip("DN")
                d_inner = float(diameter)  # the cast-iron rows of the table go by DN
            else:
                diameter = label.replace("x", "×")
                d_inner = float(r["OD_mm"]) - 2 * float(r["wall_mm"])
            progression.append((cls, label, d_inner, float(flow)))
            out.append(
                "INSERT INTO Table_G (pipename, flow, diameter, pre, note) VALUES "
                f"({sql_text(cls)}, {float(flow):.2f}, {sql_text(diameter)}, {sql_text(r['prefix'])}, "
                f"{sql_text(RISER_NOTE[cls])});")
        check_riser_progression(progression)
        classes = {c for c, *_ in progression}
        if classes != {"塑料管", "铸铁管", "钢管"}:
            fail("riser table must hold 塑料管, 铸铁管 and 钢管")
        return out


HEADER = ("-- Generated by tools/make_formula_sql.py from the published figures in ../shared/data;\n"
          "-- do not edit by hand: change the script or the data and run it again.\n")


def write(path, lines, header):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(HEADER + header)
        for line in lines:
            f.write(line + "\n")


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else REPO.parent / "shared" / "data"
    if not os.path.isdir(data_dir):
        fail(f"data folder not found: {data_dir}")
    b = Builder(data_dir)
    b.build_formulas()
    db = REPO / "resources" / "database"
    write(db / "10-storm.sql", b.storm,
          "-- Rainstorm-intensity formulas: one row per formula, ids below 50000 and never reused.\n")
    write(db / "20-autocity.sql", b.autocity,
          "-- Cities whose formula is chosen from P and t: calc_type 1 one formula per P\n"
          "-- (interpolated between), 2 chosen by the conditions. substorm stays empty.\n")
    write(db / "30-pipe.sql",
          ["ALTER TABLE pipe ADD COLUMN Metal INTEGER;", "ALTER TABLE pipe ADD COLUMN Wall TEXT;"] + b.pipe_rows(),
          "-- Pipe catalogue in display order: the 4th row is the roof pipe, the 8th the outdoor pipe.\n"
          "-- The columns Metal (1 metal, 0 not; the velocity limit) and Wall (wall thicknesses in mm\n"
          "-- joined by |, NULL where the standard gives none) are added here, not in the schema,\n"
          "-- so that test databases filled row by row with the schema's seven columns still load.\n")
    write(db / "40-table_g.sql", b.riser_rows(),
          "-- Maximum discharge of gravity-flow roof storm risers (L/s) by pipe class.\n")
    ref = REPO / "tests" / "data" / "shipped-formulas-reference.csv"
    ref.parent.mkdir(parents=True, exist_ok=True)
    with open(ref, "w", encoding="utf-8", newline="") as f:
        w = csv.DictWriter(f, fieldnames=REFERENCE_COLUMNS, lineterminator="\n")
        w.writeheader()
        w.writerows(sorted(b.reference, key=lambda r: int(r["id"])))
    print(f"{len(b.storm)} formulas, {len(b.autocity)} automatic cities, "
          f"{len(PIPES)} pipe materials, reference {ref.relative_to(REPO)}")


if __name__ == "__main__":
    main()
