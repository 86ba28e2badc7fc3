// A sewer line from a spreadsheet: the .xlsx and CSV readers, the table import with its
// headings, units and refusals, 载入数据 with a table, and network import of the command
// line, on files made by openpyxl, by LibreOffice and by the program's own book.
#include "common/Error.h"
#include "common/TextCodec.h"
#include "import/CsvReader.h"
#include "import/TableImport.h"
#include "import/XlsxReader.h"
#include "network/NetworkFile.h"
#include "support/Files.h"
#include "support/NetworkTestSupport.h"
#include "support/Run.h"

#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The input columns of a row as the row dialog writes them, joined by "|": segment,
// length, area, P, ψ, additional flow, material, diameter or ditch width, slope.
QString inputs(const NetworkTable::Row &row)
{
    QStringList cells;
    for (int c :
         {ColSegment, ColLength, ColArea, ColRepeatYear, ColRunoff, ColExtraFlow, ColMaterial, ColDiameter, ColSlope})
        cells << row[size_t(c)];
    return cells.join(u'|');
}

QStringList inputs(const NetworkImport &imported)
{
    QStringList rows;
    for (const auto &r : imported.rows)
        rows << inputs(r);
    return rows;
}

NetworkImport importCsv(const QString &text)
{
    return ImportNetworkRows(ReadCsv(text.toUtf8()));
}

QStringList cellsOf(const SheetRows &rows)
{
    QStringList out;
    for (const SheetRow &r : rows)
        out << QString::number(r.number) + u':' + r.texts().join(u'|');
    return out;
}

// Runs a Python script with the Debian python3 (the one with openpyxl); args follow it.
void python(const QString &script, const QStringList &args)
{
    const CliRun r = runProgram(u"/usr/bin/python3"_s, QStringList{u"-c"_s, script} + args);
    ASSERT_EQ(r.code, 0) << "python3 (Debian packages python3 and python3-openpyxl): " << r.err.toStdString();
}

} // namespace

TEST(CellReference, ColumnLettersAndRowWithinTheSheetLimits)
{
    const struct {
        const char16_t *text;
        int column, row; // -1: no reference
    } cases[] = {
        {u"A1", 0, 1},        {u"Z9", 25, 9},    {u"AA12", 26, 12}, {u"AZ3", 51, 3}, {u"XFD1048576", 16383, 1048576},
        {u"XFE1", -1, 0},     {u"A0", -1, 0},    {u"A", -1, 0},     {u"12", -1, 0},  {u"a1", -1, 0},
        {u"A1048577", -1, 0}, {u"AAAA1", -1, 0}, {u"A01", -1, 0},
    };
    for (const auto &c : cases) {
        const auto r = ParseCellReference(QStringView(c.text));
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        ASSERT_EQ(r.has_value(), c.column >= 0);
        if (r) {
            EXPECT_EQ(r->column, c.column);
            EXPECT_EQ(r->row, c.row);
        }
    }
}

// A workbook written part by part: the first sheet in the workbook's order is the part
// sheet2.xml (named through its relationship), and its cells use every kind of value.
TEST(XlsxReader, FirstSheetByWorkbookOrderWithEveryKindOfCell)
{
    TempDir dir;
    const QString book = dir.filePath(u"hand.xlsx"_s);
    python(uR"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
parts = {
 '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
 '_rels/.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="book/wb.xml"/></Relationships>',
 'book/wb.xml': '<workbook %s><sheets><sheet name="线" sheetId="7" r:id="rId9"/><sheet name="其他" sheetId="1" r:id="rId2"/></sheets></workbook>' % ns,
 'book/_rels/wb.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/sheet1.xml"/><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/book/sheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="../book/strings.xml"/></Relationships>',
 'book/strings.xml': '<sst %s><si><t>管段长度m</t></si><si><r><rPr><b/></rPr><t>本段</t></r><r><t xml:space="preserve">面积ha</t></r><rPh sb="0" eb="2"><t>ホン</t></rPh></si><si><t>A_x000D_B</t></si></sst>' % ns,
 'book/sheets/sheet1.xml': '<worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>wrong sheet</t></is></c></row></sheetData></worksheet>' % ns,
 'book/sheets/sheet2.xml': '<worksheet %s><sheetData>'
   '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c><c r="D2" t="inlineStr"><is><r><t>内</t></r><r><t>联</t></r></is></c></row>'
   '<row r="3"><c r="A3"><v>30</v></c><c r="B3"><v>1.0000000000000001E-2</v></c><c r="C3" t="b"><v>1</v></c><c r="D3" t="b"><v>0</v></c><c r="E3" s="1"/><c r="AA3" t="str"><f>1+1</f><v>2</v></c></row>'
   '<row r="4"/>'
   '<row r="12"><c r="B12" t="s"><v>2</v></c><c t="e"><v>#DIV/0!</v></c><c><v>7</v></c></row>'
   '</sheetData></worksheet>' % ns,
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, xml in parts.items():
        z.writestr(name, '<?xml version="1.0" encoding="UTF-8"?>' + xml)
)PY"_s,
           {book});
    const SheetRows rows = ReadXlsxFirstSheet(readFile(book));
    // Empty and missing cells are empty texts; a row without cells is left out; a cell
    // without a reference follows the one before it.
    const QString aa = QString(23, u'|');
    EXPECT_EQ(cellsOf(rows),
              (QStringList{u"2:管段长度m|本段面积ha||内联"_s, u"3:30|1.0000000000000001E-2|TRUE|FALSE"_s + aa + u"2"_s,
                           u"12:|A\rB|#DIV/0!|7"_s}));
}

TEST(XlsxReader, DamagedWorkbooksAreRefusedWithAReason)
{
    TempDir dir;
    const QString book = dir.filePath(u"bad.xlsx"_s);
    python(uR"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('xl/workbook.xml', '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets></sheets></workbook>')
with zipfile.ZipFile(sys.argv[2], 'w') as z:
    z.writestr('xl/workbook.xml', '<workbook xmlns:r="x"><sheets><sheet r:id="rId1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Type="t/worksheet" Target="worksheets/s.xml"/></Relationships>')
    z.writestr('xl/worksheets/s.xml', '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>5</v></c></row></sheetData></worksheet>')
)PY"_s,
           {book, dir.filePath(u"bad2.xlsx"_s)});
    const auto messageOf = [](const QByteArray &bytes) {
        try {
            ReadXlsxFirstSheet(bytes);
        } catch (const Error &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(messageOf("PK\x03\x04 no zip"), u"不是有效的Excel工作簿（.xlsx）：Not a zip archive"_s);
    EXPECT_EQ(messageOf(readFile(book)), u"不是有效的Excel工作簿（.xlsx）：工作簿中没有工作表"_s);
    EXPECT_EQ(messageOf(readFile(dir.filePath(u"bad2.xlsx"_s))),
              u"不是有效的Excel工作簿（.xlsx）：单元格A1指向不存在的字符串"_s);
}

TEST(CsvReader, EncodingsSeparatorsAndQuotedFields)
{
    const QString text
        = u"管段长度m,管(沟)材质,备注\r\n30,\"梯形明沟 n=0.013 m=2\",\"说\"\"明, 两行\n第二行\"\r\n\r\n45,PE管,\n"_s;
    const QStringList want = {u"1:管段长度m|管(沟)材质|备注"_s, u"2:30|梯形明沟 n=0.013 m=2|说\"明, 两行\n第二行"_s,
                              u"3:"_s, u"4:45|PE管"_s};
    EXPECT_EQ(cellsOf(ReadCsv(text.toUtf8())), want) << "UTF-8";
    EXPECT_EQ(cellsOf(ReadCsv("\xEF\xBB\xBF" + text.toUtf8())), want) << "UTF-8 with a mark";
    EXPECT_EQ(cellsOf(ReadCsv(toGbk(text))), want) << "GBK";
    // A table copied out of a spreadsheet: tabs, and commas inside its cells.
    EXPECT_EQ(cellsOf(ReadCsv(u"编号\t备注\n1-2\t1,5\n"_s.toUtf8())), (QStringList{u"1:编号|备注"_s, u"2:1-2|1,5"_s}));
}

TEST(TableImport, HeadingsUnitsAndTheRowDialogsTextForms)
{
    // The data file's headings in another order, with units of their own and a column the
    // line does not know; a blank row is skipped.
    const NetworkImport a = importCsv(
        u"备注,管(沟)材质,坡度‰,径流系数,重现期Y,本段面积m²,管段长度km,附加流量L/s,管径|沟底宽(m),管段编号\n"
        "起点,HDPE双壁波纹管,3,0.65,3,1000,0.03,,dn300,A\n"
        ",,,,,,,,,\n"
        ",梯形明沟 n=0.0130 m=2.00,2.56,.7,5,12345.678,1.23456,1.006,0.40,\n"
        ",矩形明沟 n=0.013,,0.9,2,100,0.05,0,1.5,\n"_s);
    ASSERT_EQ(a.error, QString());
    // 12345.678 m² = 1.2345678 ha → 1.2346; 1.23456 km = 1234.56 m; P, ψ and flow rounded
    // half up to 1, 3 and 2 decimals, the slope kept to 0.01 ‰ (one decimal when that holds
    // it); an empty slope stays for the default one. The file's own segment id stands, a
    // row without one is numbered.
    EXPECT_EQ(inputs(a),
              (QStringList{u"A|30.00|0.1000|3.0|0.650|0.00|HDPE双壁波纹管|dn300|3.0"_s,
                           u"2-3|1234.56|1.2346|5.0|0.700|1.01|梯形明沟 n=0.013 m=2|0.4|2.56"_s,
                           u"3-4|50.00|0.0100|2.0|0.900|0.00|矩形明沟 n=0.013|1.5|"_s}));
    for (const auto &row : a.rows)
        for (int c : {ColTransferArea, ColConcTime, ColIntensity, ColAvgRunoff, ColDesignFlow, ColInnerOrSection,
                      ColVelocity, ColFall})
            EXPECT_EQ(row[size_t(c)], QString()) << c;

    // Headings in brackets, full width, with line breaks; hectares and metres spelt out.
    const NetworkImport b
        = importCsv(u"\"管段长度\n（米）\",汇水面积（公顷）,重现期(年),综合径流系数Ψ,管道材质,管道坡度I（‰）\n"
                    "30,0.1,3,0.65,PE管,4\n"_s);
    ASSERT_EQ(b.error, QString());
    EXPECT_EQ(inputs(b), QStringList{u"1-2|30.00|0.1000|3.0|0.650|0.00|PE管||4.0"_s});
}

// The columns of a branched line and of the design checks, as the row dialog writes them.
TEST(TableImport, ManholesElevationsAndDesignInputs)
{
    const QString heading
        = u"起点井号,终点井号,管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质,管径|沟底宽(m),"
          "起点地面标高m,终点地面标高(米),管段类型,道路类型,明沟衬砌,明沟总深m,给定起点管内底标高m\n"_s;
    const NetworkImport a = importCsv(heading
                                      + u"Y1,Y2,30,0.1,3,0.65,PE管,,12.5,-1.2346,雨水口连接管,人行道,黏土,0.8,11.2\n"
                                        "Y2,Y3,40,0.2,3,0.65,矩形明沟 n=0.013,0.4,,,,,黏土,0.8,\n"_s);
    ASSERT_EQ(a.error, QString());
    ASSERT_EQ(a.rows.size(), 2u);
    const auto extra = [](const NetworkTable::Row &r) {
        QStringList cells;
        for (int c : {ColStartManhole, ColEndManhole, ColGroundStart, ColGroundEnd, ColSegmentKind, ColRoadKind,
                      ColDitchLining, ColDitchTotalDepth, ColGivenInvertStart})
            cells << r[size_t(c)];
        return cells.join(u'|');
    };
    // A pipe has no lining and no ditch depth; empty choices mean their first (or 混凝土).
    EXPECT_EQ(extra(a.rows[0]), u"Y1|Y2|12.500|-1.235|雨水口连接管|人行道|||11.200"_s);
    EXPECT_EQ(extra(a.rows[1]), u"Y2|Y3|||||黏土|0.800|"_s);
    for (int c : {ColInvertStart, ColInvertEnd, ColDepthStart, ColDepthEnd, ColDrop, ColCheck})
        EXPECT_EQ(a.rows[0][size_t(c)], QString()) << c;

    const QString good = u"Y1,Y2,30,0.1,3,0.65,PE管,,,,,,,\n"_s;
    const struct {
        QString row, error;
    } cases[] = {
        {u"Y 2,Y3,30,0.1,3,0.65,PE管,,,,,,,"_s, u"第3行“起点井号”列的“Y 2”不能含有空格、逗号或引号，请检查！"_s},
        {u"Y2,Y3,30,0.1,3,0.65,PE管,,,100000,,,,"_s, u"第3行“终点地面标高(米)”列的“100000”不是有效的数值，请检查！"_s},
        {u"Y2,Y3,30,0.1,3,0.65,PE管,,,,支管,,,"_s, u"第3行“管段类型”列的“支管”不是可选的值（干管、雨水口连接管）"_s},
        {u"Y2,Y3,30,0.1,3,0.65,矩形明沟 n=0.013,0.4,,,,,,0"_s, u"第3行“明沟总深m”列的“0”不是有效的数值，请检查！"_s},
    };
    for (const auto &c : cases) {
        const NetworkImport r = importCsv(heading + good + c.row);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.rows.empty());
    }
}

TEST(TableImport, RefusedRowsNameRowAndColumnAndLoadNothing)
{
    const QString heading = u"管段编号,管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质,管径|沟底宽(m),坡度‰\n"_s;
    const QString good = u"1-2,30,0.1,3,0.65,PE管,,3\n"_s;
    const struct {
        QString rows, error;
    } cases[] = {
        {good + u"2-3,30,0.1,3,0.65,PE管,,3\n3-4,abc,0.1,3,0.65,PE管,,3\n"_s,
         u"第4行“管段长度m”列的“abc”不是有效的数值，请检查！"_s},
        {good + u"2-3,30,-0.1,3,0.65,PE管,,3\n"_s, u"第3行“本段面积ha”列的“-0.1”不是有效的数值，请检查！"_s},
        {good + u"2-3,30,0.1,0,0.65,PE管,,3\n"_s, u"第3行“重现期Y”列的“0”不是有效的数值，请检查！"_s},
        {good + u"2-3,30,0.1,3,0.65,PE管,,0\n"_s, u"第3行“坡度‰”列的“0”不是有效的数值，请检查！"_s},
        {good + u"2-3,30,0.1,3,,PE管,,3\n"_s, u"第3行“径流系数”列是空的，请填写！"_s},
        {good + u"2-3,30,0.1,3,0.65,,,3\n"_s, u"第3行“管(沟)材质”列是空的，请填写！"_s},
        {good + u"2-3,1e300,0.1,3,0.65,PE管,,3\n"_s, u"第3行“管段长度m”列的“1e300”不是有效的数值，请检查！"_s},
        {good + u"2-3,30,0.1,3,0.65,梯形明沟 n=0.013,0.4,3\n"_s,
         u"第3行“管(沟)材质”列的“梯形明沟 n=0.013”缺少有效的边坡系数（m=…）"_s},
        {good + u"2-3,30,0.1,3,0.65,矩形明沟 n=0.013,,3\n"_s, u"第3行是明沟，缺少沟底宽（“管径|沟底宽(m)”列）"_s},
        {good + u"2-3,30,0.1,3,0.65,矩形明沟 n=0.013,宽,3\n"_s,
         u"第3行“管径|沟底宽(m)”列的“宽”不是有效的数值，请检查！"_s},
        {u""_s, u"第1行的标题之下没有管段数据"_s},
    };
    for (const auto &c : cases) {
        const NetworkImport r = importCsv(heading + c.rows);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.rows.empty()) << c.error.toStdString();
    }
    // The heading row.
    EXPECT_EQ(importCsv(u"线路,说明\n1,2\n"_s).error,
              u"表格中找不到标题行：需要“管段长度m”“本段面积ha”“重现期Y”“径流系数”“管(沟)材质”等列的标题"_s);
    EXPECT_EQ(importCsv(u"标题\n管段长度m,本段面积ha,径流系数,管(沟)材质\n30,0.1,0.65,PE管\n"_s).error,
              u"第2行的标题中缺少“重现期Y”列"_s);
    EXPECT_EQ(importCsv(u"管段长度m,管长L（米）,本段面积ha,重现期Y,径流系数,管(沟)材质\n"_s).error,
              u"第1行的标题“管段长度m”和“管长L（米）”是同一列"_s);
}

// The import takes what the row dialog takes, by the same rules: slopes to 0.01 ‰ within
// 300 ‰, a length above 0, ids and names its writers can carry, a start invert only where a
// line starts; segment ids as the file gives them, else from the manholes.
TEST(TableImport, TheRowDialogsRulesAndIds)
{
    const QString heading = u"管段编号,起点井号,终点井号,管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质,坡度‰,"
                            "给定起点管内底标高m\n"_s;
    const NetworkImport a = importCsv(heading
                                      + u"支1,Y6,Y5,30,0.1,3,0.65,PE管,0.75,9.5\n"
                                        ",Y5,Y2,30,0.1,3,0.65,PE管,0.963,\n"
                                        ",Y7,Y5,30,0.1,3,0.65,PE管,300,8.8\n"_s);
    ASSERT_EQ(a.error, QString());
    EXPECT_EQ(
        inputs(a),
        (QStringList{u"支1|30.00|0.1000|3.0|0.650|0.00|PE管||0.75"_s, u"Y5-Y2|30.00|0.1000|3.0|0.650|0.00|PE管||0.96"_s,
                     u"Y7-Y5|30.00|0.1000|3.0|0.650|0.00|PE管||300.0"_s}));

    const QString good = u"1-2,Y1,Y2,30,0.1,3,0.65,PE管,3,\n"_s;
    const struct {
        QString row, error;
    } cases[] = {
        {u"2-3,Y2,Y3,0,0.1,3,0.65,PE管,3,"_s, u"第3行“管段长度m”列的“0”超出范围，管段长度应大于0，请检查！"_s},
        {u"2-3,Y2,Y3,0.004,0.1,3,0.65,PE管,3,"_s, u"第3行“管段长度m”列的“0.004”超出范围，管段长度应大于0，请检查！"_s},
        {u"2-3,Y2,Y3,30,0.1,3,0.65,PE管,3333,"_s,
         u"第3行“坡度‰”列的“3333”超出范围，坡度应大于0‰且不大于300‰，请检查！"_s},
        {u"2-3,Y2,Y3,30,0.1,3,0.65,PE管,0.004,"_s, u"第3行“坡度‰”列的“0.004”不是有效的数值，请检查！"_s},
        {u"2-3,Y2\uFFFF,Y3,30,0.1,3,0.65,PE管,3,"_s, u"第3行“起点井号”列含有不能保存的字符（U+FFFF），请检查！"_s},
        {u"2-3\uFDD0,Y2,Y3,30,0.1,3,0.65,PE管,3,"_s, u"第3行“管段编号”列含有不能保存的字符（U+FDD0），请检查！"_s},
        {u"2-3,Y2,Y3,30,0.1,3,0.65,PE\u0080管,3,"_s, u"第3行“管(沟)材质”列含有不能保存的字符（U+0080），请检查！"_s},
        {QString::fromUcs4(U"2-3,Y2,Y\U0002000B,30,0.1,3,0.65,PE管,3,"),
         u"第3行“终点井号”列含有不能保存的字符（U+2000B），请检查！"_s},
        // Y2 → Y3 has Y1 → Y2 above it: its start invert follows from that one.
        {u"2-3,Y2,Y3,30,0.1,3,0.65,PE管,3,8.5"_s,
         u"管段\"2-3\"有上游管段流入，不是起端管段，起点管内底标高由上游管段确定，请删去它的“给定起点管内底标高m”。"_s},
    };
    for (const auto &c : cases) {
        const NetworkImport r = importCsv(heading + good + c.row + u'\n');
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.rows.empty()) << c.error.toStdString();
    }
    // A pipe's size text is drawn into the profile as the ids are.
    EXPECT_EQ(importCsv(u"管段编号,管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质,管径|沟底宽(m),坡度‰\n"
                        "1-2,30,0.1,3,0.65,PE管,dn300\uFFFF,3\n"_s)
                  .error,
              u"第2行“管径|沟底宽(m)”列含有不能保存的字符（U+FFFF），请检查！"_s);
}

TEST(TableImport, LoadingATableReplacesTheLineOnlyWhenEveryRowReads)
{
    TempDir dir;
    NetworkTable t;
    addRow(t, {50, 0.2, 2, 0.5, u"PE管"_s, u"5.0"_s});
    t.markSaved();
    const auto before = t.dataRow(1);
    ScriptedNetworkUi ui;

    // A GBK CSV whose third segment is no number: the box names row and column, the line
    // stays as it was (no segment of the file loaded).
    writeFile(dir.filePath(u"坏.csv"_s),
              toGbk(u"管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质\r\n30,0.1,3,0.65,PE管\r\n"
                    "40,0.1,3,0.65,PE管\r\n45,0.1,3,0.6 5,PE管\r\n"_s));
    ui.openName = dir.filePath(u"坏.csv"_s);
    EXPECT_FALSE(LoadNetworkFileOrTable(t, ui));
    EXPECT_EQ(ui.errors,
              QStringList{u"出错：文件“%1”：第4行“径流系数”列的“0.6 5”不是有效的数值，请检查！"_s.arg(
                  QDir::toNativeSeparators(ui.openName))});
    EXPECT_EQ(ui.openFilter, NetworkLoadFileFilter());
    EXPECT_TRUE(ui.openFilter.contains(u"*.csv"_s) && ui.openFilter.contains(u"*.xlsx"_s));
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.dataRow(1), before);

    // A UTF-8 CSV with a mark: loaded after the question, and not saved yet.
    writeFile(dir.filePath(u"好.CSV"_s),
              "\xEF\xBB\xBF" + u"管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质\n30,0.1,3,0.65,PE管\n"_s.toUtf8());
    ui.openName = dir.filePath(u"好.CSV"_s);
    ui.questions.clear();
    ASSERT_TRUE(LoadNetworkFileOrTable(t, ui));
    EXPECT_EQ(ui.questions, QStringList{u"询问|载入数据会使现有的数据丢失，继续吗？"_s});
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(inputs(t.dataRow(1)), u"1-2|30.00|0.1000|3.0|0.650|0.00|PE管||"_s);
    EXPECT_TRUE(t.changedSinceSaved());

    // The data file still loads as before, and counts as saved.
    writeFile(dir.filePath(u"线.txt"_s), WriteNetworkFileBytes([] {
                  NetworkTable l;
                  addRow(l, {20, 0.3, 5, 0.7, u"PE管"_s, u"2.0"_s});
                  return l;
              }()));
    ui.openName = dir.filePath(u"线.txt"_s);
    ui.choices = {1}; // the table read is not saved: 不保存
    ASSERT_TRUE(LoadNetworkFileOrTable(t, ui));
    EXPECT_EQ(inputs(t.dataRow(1)), u"1-2|20.00|0.3000|5.0|0.700|0.00|PE管||2.0"_s);
    EXPECT_FALSE(t.changedSinceSaved());
}

namespace {

// The data file network import writes for the file `table`, read back; fails the test when
// the command does not succeed.
NetworkImport importedByCli(const QString &table, const QString &out)
{
    const CliRun r = cli({u"network"_s, u"import"_s, table, u"-o"_s, out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    NetworkImport result;
    const NetworkFileContent content = ReadNetworkFile(out);
    result.rows = content.rows;
    result.error = content.error;
    return result;
}

const QStringList realClientRows = {u"1-2|30.00|0.1000|3.0|0.650|0.00|HDPE双壁波纹管|dn300|3.0"_s,
                                    u"2-3|45.00|0.1500|5.0|0.700|20.00|矩形明沟 n=0.013|0.4|2.0"_s};

} // namespace

TEST(TableImportCli, WorkbookOfOpenpyxlWithATitleAndSeveralSheets)
{
    TempDir dir;
    const QString book = dir.filePath(u"openpyxl.xlsx"_s);
    // The line is the first sheet by the workbook's order (moved before the sheet made
    // first), under a title row; lengths in km, areas in m², one unknown column, manholes.
    python(uR"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = '说明'
wb.active['A1'] = '不是管段'
ws = wb.create_sheet('管段')
wb.move_sheet('管段', offset=-1)
ws['A1'] = '某小区雨水管道'
ws.append(['管段编号', '管段长度km', '本段面积m2', '重现期Y', '径流系数', '附加流量L/s', '管(沟)材质', '管径|沟底宽(m)', '坡度‰', '备注', '起点井号', '终点井号', '起点地面标高m'])
ws.append(['1-2', 0.03, 1000, 3, 0.65, None, 'HDPE双壁波纹管', 'dn300', 3, '起点', 'Y1', 'Y2', 10.2])
ws.append(['2-3', 0.045, 1500, 5, 0.7, 20, '矩形明沟 n=0.013', 0.4, '2', True, 'Y2', 'Y3', None])
wb.save(sys.argv[1])
)PY"_s,
           {book});
    const NetworkImport line = importedByCli(book, dir.filePath(u"线.txt"_s));
    EXPECT_EQ(inputs(line), realClientRows);
    // The manholes and the ground reach the data file (version 1.20).
    ASSERT_EQ(line.rows.size(), 2u);
    EXPECT_EQ(line.rows[0][ColStartManhole] + line.rows[0][ColEndManhole] + line.rows[0][ColGroundStart],
              u"Y1Y210.200"_s);
    EXPECT_EQ(line.rows[1][ColStartManhole] + line.rows[1][ColEndManhole] + line.rows[1][ColGroundStart], u"Y2Y3"_s);
    EXPECT_TRUE(readFile(dir.filePath(u"线.txt"_s)).contains("1.20"));
}

TEST(TableImportCli, WorkbookOfLibreOfficeConvertedFromACsv)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    ASSERT_FALSE(soffice.isEmpty()) << "soffice not found (Debian package libreoffice-calc-nogui)";
    TempDir dir, profile;
    const QString csv = dir.filePath(u"line.csv"_s);
    writeFile(csv,
              u"管段编号,管段长度m,本段面积ha,重现期Y,径流系数,附加流量L/s,管(沟)材质,管径|沟底宽(m),坡度‰\n"
              "1-2,30,0.1,3,0.65,0,HDPE双壁波纹管,dn300,3.0\n"
              "2-3,45.004,0.15,5,0.7,20,\"矩形明沟 n=0.013\",0.40,2\n"_s.toUtf8());
    // Comma, double quote, UTF-8 (76) in; LibreOffice reads "1-2" as it likes (a date):
    // the segment numbers are the table's own anyway.
    const CliRun lo
        = runProgram(soffice,
                     {u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(), u"--headless"_s,
                      u"--norestore"_s, u"--infilter=Text - txt - csv (StarCalc):44,34,76"_s, u"--convert-to"_s,
                      u"xlsx"_s, u"--outdir"_s, dir.path(), csv},
                     {.timeoutMs = 300000});
    ASSERT_EQ(lo.code, 0) << lo.err.toStdString();
    const QString book = dir.filePath(u"line.xlsx"_s);
    ASSERT_TRUE(QFileInfo::exists(book)) << lo.out.toStdString() << lo.err.toStdString();
    EXPECT_EQ(inputs(importedByCli(book, dir.filePath(u"线.txt"_s))), realClientRows);
    // The CSV itself gives the same line.
    EXPECT_EQ(inputs(importedByCli(csv, dir.filePath(u"csv.txt"_s))), realClientRows);
}

TEST(TableImportCli, RefusedTableWritesNothingAndKeepsTheOldFile)
{
    TempDir dir;
    const QString out = dir.filePath(u"线.txt"_s);
    writeFile(out, "old");
    writeFile(dir.filePath(u"t.csv"_s),
              toGbk(u"管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质\n30,0.1,3,0.65,PE管\n"
                    "30,0.1,3,x,PE管\n"_s));
    CliRun r = cli({u"network"_s, u"import"_s, dir.filePath(u"t.csv"_s), u"-o"_s, out});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(u"第3行“径流系数”列的“x”不是有效的数值，请检查！"_s)) << r.err.toStdString();
    EXPECT_EQ(readFile(out), "old");
    r = cli({u"network"_s, u"import"_s, dir.filePath(u"t.csv"_s)});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(u"出错：需要 -o OUT"_s)) << r.err.toStdString();
}

// A book the program wrote imports back to the table it was written from: calculated
// again, the line is the same file byte for byte.
TEST(TableImportCli, BookOfTheProgramRoundTrips)
{
    TempDir dir;
    NetworkTable t;
    addRow(t, {30, 0.10, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s});
    addRow(t, {45.5, 0.1234, 5, 0.70, u"矩形明沟 n=0.013"_s, u"3.0"_s, 20, u"0.4"_s});
    addRow(t, {120, 0.8, 3, 0.55, u"梯形明沟 n=0.02 m=1.5"_s, u"2.0"_s, 0, u"0.6"_s});
    addRow(t, {60, 0.25, 3, 0.9, u"HDPE双壁波纹管"_s, QString(), 1.5});
    writeFile(dir.filePath(u"线.txt"_s), WriteNetworkFileBytes(t));
    const QStringList place = {u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
    const QString book = dir.filePath(u"书.xlsx"_s);
    CliRun r = cli(QStringList{u"network"_s, u"calc"_s, dir.filePath(u"线.txt"_s), u"-o"_s, dir.filePath(u"算.txt"_s),
                               u"--book"_s, book}
                   + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const NetworkImport back = importedByCli(book, dir.filePath(u"回.txt"_s));
    ASSERT_EQ(back.error, QString());
    // The inputs as entered; the empty slope took the default 3.0 in the calculation and
    // the pipes their calculated diameters, which the book shows.
    const NetworkFileContent calculated = ReadNetworkFile(dir.filePath(u"算.txt"_s));
    ASSERT_EQ(back.rows.size(), calculated.rows.size());
    for (size_t i = 0; i < back.rows.size(); ++i)
        EXPECT_EQ(inputs(back.rows[i]), inputs(calculated.rows[i]));

    r = cli(QStringList{u"network"_s, u"calc"_s, dir.filePath(u"回.txt"_s), u"-o"_s, dir.filePath(u"再算.txt"_s)}
            + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath(u"再算.txt"_s)), readFile(dir.filePath(u"算.txt"_s)));
}
