// Tables made to hurt the import: nesting deeper than a stack, cells far out, files of blank
// lines, dates and formulas that a spreadsheet shows differently from what its file holds,
// merged cells, elevations at the edge of what the calculation takes, and tables whose data
// file the program could not open again. Each workbook is made here, part by part.
#include "common/Error.h"
#include "common/UserFileRead.h"
#include "common/Zip.h"
#include "import/CsvReader.h"
#include "import/TableImport.h"
#include "import/XlsxReader.h"
#include "network/NetworkFile.h"
#include "support/Files.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString SpreadsheetNs = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s;

// A workbook of one sheet: `sheetData` is what goes inside <sheetData>, `afterData` follows
// it (merged cells), `strings` the <si> items of the shared strings and `styles` the inside
// of the styles part (none when empty).
QByteArray workbook(const QString &sheetData, const QString &afterData = {}, const QString &strings = {},
                    const QString &styles = {})
{
    const QString rel = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;
    QString rels = u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                   "<Relationship Id=\"rId2\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>"_s.arg(rel);
    if (!styles.isEmpty())
        rels += u"<Relationship Id=\"rId3\" Type=\"%1/styles\" Target=\"styles.xml\"/>"_s.arg(rel);
    rels += u"</Relationships>"_s;
    std::vector<ZipEntry> entries = {
        {u"xl/workbook.xml"_s,
         u"<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets><sheet name=\"线\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
         "</workbook>"_s.arg(SpreadsheetNs, rel)
             .toUtf8()},
        {u"xl/_rels/workbook.xml.rels"_s, rels.toUtf8()},
        {u"xl/worksheets/sheet1.xml"_s,
         u"<worksheet xmlns=\"%1\"><sheetData>%2</sheetData>%3</worksheet>"_s.arg(SpreadsheetNs, sheetData, afterData)
             .toUtf8()},
        {u"xl/sharedStrings.xml"_s, u"<sst xmlns=\"%1\">%2</sst>"_s.arg(SpreadsheetNs, strings).toUtf8()},
    };
    if (!styles.isEmpty())
        entries.push_back(
            {u"xl/styles.xml"_s, u"<styleSheet xmlns=\"%1\">%2</styleSheet>"_s.arg(SpreadsheetNs, styles).toUtf8()});
    return PackZip(entries, 9);
}

QString inlineCell(const QString &reference, const QString &text)
{
    return u"<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>"_s.arg(reference, text);
}

// The five required headings in A…E and whatever `more` adds, in row 1.
QString headingRow(const QString &more = {})
{
    return u"<row r=\"1\">"_s + inlineCell(u"A1"_s, u"管段长度m"_s) + inlineCell(u"B1"_s, u"本段面积ha"_s)
        + inlineCell(u"C1"_s, u"重现期Y"_s) + inlineCell(u"D1"_s, u"径流系数"_s) + inlineCell(u"E1"_s, u"管(沟)材质"_s)
        + more + u"</row>"_s;
}

// A good segment in row `row`: 30 m, 0.1 ha, P = 3, ψ = 0.65, PE管.
QString goodRow(int row)
{
    const QString r = QString::number(row);
    return u"<row r=\"%1\"><c r=\"A%1\"><v>30</v></c><c r=\"B%1\"><v>0.1</v></c><c r=\"C%1\"><v>3</v></c>"
           "<c r=\"D%1\"><v>0.65</v></c>"_s.arg(r)
        + inlineCell(u"E"_s + r, u"PE管"_s) + u"</row>"_s;
}

QString readError(const QByteArray &bytes, bool xlsx)
{
    try {
        xlsx ? ReadXlsxFirstSheet(bytes) : ReadCsv(bytes);
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

QString repeated(const QString &piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

// Text nested 100 000 elements deep (a few KB packed) is read without recursion, in a
// shared string, an inline string and a value alike.
TEST(HostileXlsx, DeepNestingIsReadNotRecursed)
{
    constexpr int Depth = 100000;
    const auto nested
        = [&](const QString &text) -> QString { return repeated(u"<x>"_s, Depth) + text + repeated(u"</x>"_s, Depth); };
    const QByteArray bytes
        = workbook(u"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"_s + inlineCell(u"B1"_s, nested(u"内"_s))
                       + u"<c r=\"C1\"><v>"_s + nested(u"12"_s) + u"</v></c></row>"_s,
                   {}, u"<si><t>"_s + nested(u"深"_s) + u"</t></si>"_s);
    EXPECT_LT(bytes.size(), 20000);
    const SheetRows rows = ReadXlsxFirstSheet(bytes);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].texts(), (QStringList{u"深"_s, u"内"_s, u"12"_s}));
}

// An entity declared in a part would let a few bytes stand for gigabytes of text.
TEST(HostileXlsx, EntitiesOfTheirOwnAreRefused)
{
    const QString sheet
        = u"<!DOCTYPE worksheet [<!ENTITY a \"%1\">]><worksheet xmlns=\"%2\"><sheetData>"
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>%3</t></is></c></row></sheetData></worksheet>"_s.arg(
              QString(1000, u'a'), SpreadsheetNs, repeated(u"&a;"_s, 100));
    const std::vector<ZipEntry> entries = {
        {u"xl/workbook.xml"_s,
         u"<workbook xmlns:r=\"r\"><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"_s.toUtf8()},
        {u"xl/_rels/workbook.xml.rels"_s,
         "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"s.xml\"/></Relationships>"},
        {u"xl/s.xml"_s, sheet.toUtf8()},
    };
    EXPECT_TRUE(
        readError(PackZip(entries, 9), true).startsWith(u"不是有效的Excel工作簿（.xlsx）：“xl/s.xml”第1行："_s));
    // The predefined entities and character references are text as ever.
    const SheetRows rows
        = ReadXlsxFirstSheet(workbook(u"<row r=\"1\">"_s + inlineCell(u"A1"_s, u"&lt;&amp;&#x7BA1;"_s) + u"</row>"_s));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(0), u"<&管"_s);
}

// The "_xHHHH_" escapes of a workbook's strings: two may make one character beyond the
// basic plane (U+1F600 is D83D DE00 in UTF-16); a surrogate alone is no character and reads
// as U+FFFD, so that the data file keeps what the import took.
TEST(HostileXlsx, EscapesMakeNoLoneSurrogates)
{
    const SheetRows rows = ReadXlsxFirstSheet(
        workbook(u"<row r=\"1\">"_s + inlineCell(u"A1"_s, u"A_xD83D__xDE00_B_xD800_C_xDC00_"_s) + u"</row>"_s));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(0), QString::fromUtf16(u"A\U0001F600B\uFFFDC\uFFFD"));
}

// Memory follows the cells that hold something: a cell far out costs one cell, and the
// limits (100 000 rows, 256 columns) refuse a file before it costs more.
TEST(HostileXlsx, CellsFarOutAreKeptSparselyOrRefused)
{
    // Column IV is the last one taken; empty cells out to XFD and a styled empty row at
    // the sheet's last row are no content.
    const SheetRows rows = ReadXlsxFirstSheet(workbook(u"<row r=\"1\"><c r=\"IV1\"><v>7</v></c>"
                                                       "<c r=\"XFD1\" s=\"0\"/></row>"
                                                       "<row r=\"1048576\"><c r=\"A1048576\" s=\"0\"/></row>"_s));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].cells.size(), 1u);
    EXPECT_EQ(rows[0].cells[0].column, 255);
    EXPECT_EQ(rows[0].text(255), u"7"_s);

    const struct {
        QString sheetData, error;
    } cases[] = {
        // The issue's file: one cell in column XFD per row.
        {u"<row><c r=\"XFD1\"><v>1</v></c></row><row><c r=\"XFD2\"><v>1</v></c></row>"_s,
         u"第1行第16384列超出了可导入的范围（最多256列）"_s},
        {u"<row r=\"3\"><c r=\"IW3\" t=\"inlineStr\"><is><t>x</t></is></c></row>"_s,
         u"第3行第257列超出了可导入的范围（最多256列）"_s},
        {u"<row r=\"100001\"><c r=\"A100001\"><v>1</v></c></row>"_s, u"第100001行超出了可导入的范围（最多100000行）"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readError(workbook(c.sheetData), true), c.error);
}

TEST(HostileCsv, BlankLinesAndLongLinesStopAtTheLimits)
{
    // 100 000 rows (the last holding a value) and any number of blank lines or empty
    // fields after them read; the blank lines past the limit are not kept.
    QByteArray lines = QByteArray(MaxSheetRows - 1, '\n') + "1" + QByteArray(300000, '\n') + QByteArray(5000, ',');
    SheetRows rows = ReadCsv(lines);
    ASSERT_EQ(rows.size(), size_t(MaxSheetRows));
    EXPECT_EQ(rows.back().number, MaxSheetRows);
    EXPECT_EQ(rows.back().texts(), QStringList{u"1"_s});
    EXPECT_TRUE(rows.front().cells.empty());

    EXPECT_EQ(readError(QByteArray(MaxSheetRows, '\n') + ",x", false),
              u"第100001行超出了可导入的范围（最多100000行）"_s);
    EXPECT_EQ(readError(QByteArray(256, ',') + "x\n", false), u"第1行第257列超出了可导入的范围（最多256列）"_s);
    // Rows of 256 one-digit cells: 7812 rows hold 1 999 872 cells, the 2 000 001st is the
    // 129th cell of row 7813.
    QByteArray full = QByteArray("1,").repeated(255) + "1\n";
    EXPECT_EQ(readError(full.repeated(7813), false),
              u"到第7813行，有内容的单元格超过了可导入的范围（最多2000000个）"_s);
    EXPECT_EQ(readError(full.repeated(7812), false), QString());
    // The import names the limit in its message too.
    TempDir dir;
    writeFile(dir.filePath(u"宽.csv"_s), QByteArray(300, ',') + "x\n");
    EXPECT_EQ(ReadNetworkImportFile(dir.filePath(u"宽.csv"_s)).error.toStdString(),
              u"文件“%1”：第1行第301列超出了可导入的范围（最多256列）"_s
                  .arg(QDir::toNativeSeparators(dir.filePath(u"宽.csv"_s)))
                  .toStdString());
}

// Number formats: built-in date and time ids, East Asian ones, custom codes with date
// letters outside quotes and brackets, and codes that only look like it.
TEST(HostileXlsx, NumbersShownAsDatesOrTimesAreMarked)
{
    const QString styles
        = uR"x(<numFmts count="4"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>)x"
          uR"x(<numFmt numFmtId="165" formatCode="0.00_);[Red]\(0.00\)"/><numFmt numFmtId="166" formatCode="[h]:mm"/>)x"
          uR"x(<numFmt numFmtId="167" formatCode="0.0&quot;m&quot;;\d"/></numFmts>)x"
          uR"x(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)x"
          uR"x(<cellXfs count="9"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>)x"
          uR"x(<xf numFmtId="166"/><xf numFmtId="31"/><xf numFmtId="2"/><xf numFmtId="167"/><xf numFmtId="47"/></cellXfs>)x"_s;
    // Style s of column A…I; J is a date cell (t="d"); K a date-formatted text.
    QString row = u"<row r=\"1\">"_s;
    for (int s = 0; s < 9; ++s)
        row += u"<c r=\"%1\" s=\"%2\"><v>45356.5</v></c>"_s.arg(QChar(u'A' + s) + u"1"_s).arg(s);
    row += u"<c r=\"J1\" t=\"d\"><v>2024-03-05</v></c><c r=\"K1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"L1\" s=\"1\"/></row>"_s;
    const SheetRows rows = ReadXlsxFirstSheet(workbook(row, {}, u"<si><t>文字</t></si>"_s, styles));
    ASSERT_EQ(rows.size(), 1u);
    QString kinds;
    for (const SheetCell &c : rows[0].cells)
        kinds += c.kind == SheetCellKind::DateTime ? u'D' : c.kind == SheetCellKind::Plain ? u'-' : u'?';
    // 0 General, 14 date, yyyy年m月d日, a red negative number, [h]:mm, 31 (East Asian
    // date), 2 "0.00", a quoted "m" and an escaped d, 47 mm:ss.0; a date cell; a text.
    EXPECT_EQ(kinds, u"-DD-DD--DD-"_s);
}

TEST(HostileImport, DatesFormulasAndMergedCellsAreNamedNotTakenOrCalledEmpty)
{
    const QString styles = u"<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"_s;
    const QString heading = headingRow(inlineCell(u"F1"_s, u"坡度‰"_s) + inlineCell(u"G1"_s, u"管段编号"_s));
    const struct {
        QString rows, afterData, error;
    } cases[] = {
        // 本段面积 typed as a date: the file holds 45356, the sheet shows 2024/3/5.
        {goodRow(2)
             + u"<row r=\"3\"><c r=\"A3\"><v>30</v></c><c r=\"B3\" s=\"1\"><v>45356</v></c><c r=\"C3\"><v>3</v></c>"
               "<c r=\"D3\"><v>0.65</v></c>"_s
             + inlineCell(u"E3"_s, u"PE管"_s) + u"</row>"_s,
         {},
         u"第3行“本段面积ha”列的单元格格式是日期或时间，请改为“常规”“数值”或“文本”格式后再导入！"_s},
        // A formula written without its result (as openpyxl writes one).
        {goodRow(2)
             + u"<row r=\"3\"><c r=\"A3\"><v>30</v></c><c r=\"B3\"><v>0.1</v></c><c r=\"C3\"><f>C2</f></c>"
               "<c r=\"D3\"><v>0.65</v></c>"_s
             + inlineCell(u"E3"_s, u"PE管"_s) + u"</row>"_s,
         {},
         u"第3行“重现期Y”列是公式，文件中没有保存它的计算结果，请在表格程序中打开并保存后再导入！"_s},
        // A row of formulas alone (filled down a template) is no blank row.
        {goodRow(2)
             + u"<row r=\"3\"><c r=\"A3\"><f>A2</f></c><c r=\"B3\"><f>B2</f></c><c r=\"C3\"><f>C2</f></c>"
               "<c r=\"D3\"><f>D2</f></c><c r=\"E3\" t=\"str\"><f>E2</f></c></row>"_s,
         {},
         u"第3行“管(沟)材质”列是公式，文件中没有保存它的计算结果，请在表格程序中打开并保存后再导入！"_s},
        // One P for two segments, merged down; the material merged across into the next column.
        {goodRow(2) + u"<row r=\"3\"><c r=\"A3\"><v>30</v></c><c r=\"B3\"><v>0.1</v></c><c r=\"D3\"><v>0.65</v></c>"_s
             + inlineCell(u"E3"_s, u"PE管"_s) + u"</row>"_s,
         u"<mergeCells count=\"2\"><mergeCell ref=\"E9:G9\"/><mergeCell ref=\"C2:C3\"/></mergeCells>"_s,
         u"第3行“重现期Y”列属于合并单元格C2:C3，没有自己的值，请取消合并并逐行填写！"_s},
        {goodRow(2), u"<mergeCells count=\"1\"><mergeCell ref=\"E2:F2\"/></mergeCells>"_s,
         u"第2行“坡度‰”列属于合并单元格E2:F2，没有自己的值，请取消合并并逐行填写！"_s},
    };
    for (const auto &c : cases) {
        const NetworkImport r
            = ImportNetworkRows(ReadXlsxFirstSheet(workbook(heading + c.rows, c.afterData, {}, styles)));
        EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
        EXPECT_TRUE(r.rows.empty());
    }
    // A segment id that the spreadsheet took for a date (LibreOffice reads "1-2" as one) holds
    // only the serial: the row is numbered as the row dialog numbers it, never "45293".
    const NetworkImport fine = ImportNetworkRows(ReadXlsxFirstSheet(
        workbook(heading + goodRow(2).chopped(6) + u"<c r=\"G2\" s=\"1\"><v>45293</v></c></row>"_s, {}, {}, styles)));
    EXPECT_EQ(fine.error, QString());
    ASSERT_EQ(fine.rows.size(), 1u);
    EXPECT_EQ(fine.rows[0][ColSegment], u"1-2"_s);
}

// What the import takes, the calculation takes: an elevation is refused when the text the
// table would hold (3 decimals) is one the calculation refuses (|h| < 100 000 m).
TEST(HostileImport, ElevationsAtTheEdgeAsTheCalculationReadsThem)
{
    const QString heading = u"管段长度m,本段面积ha,重现期Y,径流系数,管(沟)材质,起点地面标高m\n"_s;
    const struct {
        QString level, held; // held: the table's text; empty when refused
    } cases[] = {
        {u"99999.9994"_s, u"99999.999"_s},   // rounds down: within
        {u"99999.9996"_s, QString()},        // rounds to 100000.000
        {u"99999.9999"_s, QString()},        // the issue's value
        {u"-99999.9996"_s, QString()},       // below the datum alike
        {u"-99999.9994"_s, u"-99999.999"_s}, //
    };
    for (const auto &c : cases) {
        const NetworkImport r
            = ImportNetworkRows(ReadCsv((heading + u"30,0.1,3,0.65,PE管,"_s + c.level + u'\n').toUtf8()));
        SCOPED_TRACE(c.level.toStdString());
        if (c.held.isEmpty()) {
            EXPECT_EQ(r.error, u"第2行“起点地面标高m”列的“%1”不是有效的数值，请检查！"_s.arg(c.level));
        } else {
            ASSERT_EQ(r.error, QString());
            EXPECT_EQ(r.rows[0][ColGroundStart], c.held);
        }
    }
}

// A table whose data file would pass the data file reader's 64 MB (67 108 864 bytes) is
// refused at import; one just within it is taken.
TEST(HostileImport, NoDataFileTheProgramCouldNotOpenAgain)
{
    // A 2 KB workbook: 70 segments share one material name of 1 MiB characters, written
    // 70 times into the data file (more than 70 MiB).
    TempDir dir;
    QString rows = headingRow();
    for (int r = 2; r <= 71; ++r)
        rows += goodRow(r).replace(u"<c r=\"E%1\" t=\"inlineStr\"><is><t>PE管</t></is></c>"_s.arg(r),
                                   u"<c r=\"E%1\" t=\"s\"><v>0</v></c>"_s.arg(r));
    const QByteArray book = workbook(rows, {}, u"<si><t>"_s + QString(1 << 20, u'x') + u"</t></si>"_s);
    EXPECT_LT(book.size(), 20000);
    writeFile(dir.filePath(u"大.xlsx"_s), book);
    EXPECT_EQ(
        ReadNetworkImportFile(dir.filePath(u"大.xlsx"_s)).error,
        u"文件“%1”：表格中的数据太多：保存后的数据文件将超过64 MB，载入数据无法再读取它，请分成几条线路导入！"_s.arg(
            QDir::toNativeSeparators(dir.filePath(u"大.xlsx"_s))));

    // 40 segments with a material of n characters "管", two bytes each in the GBK data
    // file: n = 900 000 gives 72 000 000 bytes and more (refused), n = 800 000 gives
    // 64 000 000 and some 40 × 60 bytes of the other cells (taken).
    for (const int n : {900000, 800000}) {
        SheetRows sheet;
        sheet.push_back(
            {1,
             {{0, u"管段长度m"_s}, {1, u"本段面积ha"_s}, {2, u"重现期Y"_s}, {3, u"径流系数"_s}, {4, u"管(沟)材质"_s}}});
        const QString material(n, u'管');
        for (int r = 2; r <= 41; ++r)
            sheet.push_back({r, {{0, u"30"_s}, {1, u"0.1"_s}, {2, u"3"_s}, {3, u"0.65"_s}, {4, material}}});
        const NetworkImport imported = ImportNetworkRows(sheet);
        SCOPED_TRACE(n);
        if (n == 900000) {
            EXPECT_TRUE(imported.error.contains(u"超过64 MB"_s)) << imported.error.toStdString();
            continue;
        }
        ASSERT_EQ(imported.error, QString());
        NetworkTable table;
        table.setRows(std::vector<NetworkTable::Row>(imported.rows));
        const qsizetype size = WriteNetworkFileBytes(table).size();
        EXPECT_GT(size, 64000000);
        EXPECT_LE(size, UserFileSizeCap);
    }
}
