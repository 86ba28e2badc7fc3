// The calculation book: the package as written, the cells it holds, the replacement of an
// old book, and every book these tests write read back by two real clients (openpyxl and
// LibreOffice) with the same values in the same cells.

#include "book/CalcBook.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "common/UserInterface.h"
#include "support/Files.h"
#include "support/Run.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

// Readable texts in the failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// ---- reading a package back ---------------------------------------------------------

std::map<QString, QByteArray> Unzip(const QByteArray &book)
{
    std::map<QString, QByteArray> parts;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(book.constData(), zip_uint64_t(book.size()), 0, &error);
    zip_t *archive = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        ADD_FAILURE() << "not a zip archive: " << zip_error_strerror(&error);
        if (src)
            zip_source_free(src);
        return parts;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
        zip_file_t *f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QByteArray data(qsizetype(st.size), '\0');
        EXPECT_EQ(zip_fread(f, data.data(), st.size), zip_int64_t(st.size));
        zip_fclose(f);
        parts[QString::fromUtf8(st.name)] = data;
    }
    zip_close(archive);
    return parts;
}

using test::readFile;

struct Cell {
    QString type;  // the t attribute: "s", "inlineStr" or empty for a number
    QString value; // <v> or the inline text
    QString style;
    bool hasValue = false;
};

struct Book {
    std::map<QString, QByteArray> parts;
    QStringList strings;
    QString count, uniqueCount;
    std::vector<int> rows;
    std::map<QString, Cell> cells; // by reference, "A14"
    QString printArea, printTitles, dimension;
    std::map<int, double> columnWidths; // by column number, 1 = A
    std::vector<int> fixedHeightRows;   // rows with a height of their own (customHeight)
    std::map<int, double> rowHeights;   // ht, where a row gives one
    std::map<QString, double> margins;  // pageMargins, inches
    QString footer;                     // oddFooter
    struct Style {
        QString formatCode; // empty for a built-in format
        bool wrap = false;
    };
    std::vector<Style> styles; // cellXfs, by index

    const Style &styleOf(const QString &ref) const { return styles.at(size_t(cells.at(ref).style.toInt())); }

    // What a reader shows in the cell: the shared string, the inline text or the number.
    QString text(const QString &ref) const
    {
        const auto it = cells.find(ref);
        if (it == cells.end())
            return {};
        if (it->second.type == u"s"_s)
            return strings.value(it->second.value.toInt());
        return it->second.value;
    }
};

// The whole text of a string item (all its runs), as a reader joins them.
QString ReadItemText(QXmlStreamReader &xml)
{
    QString text;
    const QString end = xml.name().toString(); // a view would dangle after readNext()
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"t"_s)
            text += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

Book ReadBook(const QByteArray &bytes)
{
    Book b;
    b.parts = Unzip(bytes);
    {
        QXmlStreamReader xml(b.parts[u"xl/sharedStrings.xml"_s]);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sst"_s) {
                b.count = xml.attributes().value(u"count"_s).toString();
                b.uniqueCount = xml.attributes().value(u"uniqueCount"_s).toString();
            } else if (xml.isStartElement() && xml.name() == u"si"_s) {
                b.strings << ReadItemText(xml);
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    {
        QXmlStreamReader xml(b.parts[u"xl/worksheets/sheet1.xml"_s]);
        QString ref;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            if (xml.name() == u"dimension"_s) {
                b.dimension = a.value(u"ref"_s).toString();
            } else if (xml.name() == u"col"_s) {
                for (int c = a.value(u"min"_s).toInt(); c <= a.value(u"max"_s).toInt(); ++c)
                    b.columnWidths[c] = a.value(u"width"_s).toDouble();
            } else if (xml.name() == u"pageMargins"_s) {
                for (const auto &m : a)
                    b.margins[m.name().toString()] = m.value().toDouble();
            } else if (xml.name() == u"oddFooter"_s) {
                b.footer = xml.readElementText();
            } else if (xml.name() == u"row"_s) {
                b.rows.push_back(a.value(u"r"_s).toInt());
                if (a.value(u"customHeight"_s) == u"1"_s)
                    b.fixedHeightRows.push_back(b.rows.back());
                if (a.hasAttribute(u"ht"_s))
                    b.rowHeights[b.rows.back()] = a.value(u"ht"_s).toDouble();
            } else if (xml.name() == u"c"_s) {
                ref = a.value(u"r"_s).toString();
                b.cells[ref] = {a.value(u"t"_s).toString(), {}, a.value(u"s"_s).toString(), false};
            } else if (xml.name() == u"v"_s) {
                b.cells[ref].value = xml.readElementText();
                b.cells[ref].hasValue = true;
            } else if (xml.name() == u"is"_s) {
                b.cells[ref].value = ReadItemText(xml);
                b.cells[ref].hasValue = true;
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    {
        QXmlStreamReader xml(b.parts[u"xl/styles.xml"_s]);
        std::map<QString, QString> formats;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.name() == u"cellXfs"_s)
                inCellXfs = xml.isStartElement();
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            if (xml.name() == u"numFmt"_s)
                formats[a.value(u"numFmtId"_s).toString()] = a.value(u"formatCode"_s).toString();
            else if (inCellXfs && xml.name() == u"xf"_s)
                b.styles.push_back({formats[a.value(u"numFmtId"_s).toString()]});
            else if (inCellXfs && xml.name() == u"alignment"_s)
                b.styles.back().wrap = a.value(u"wrapText"_s) == u"1"_s;
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    {
        QXmlStreamReader xml(b.parts[u"xl/workbook.xml"_s]);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"definedName"_s) {
                const auto name = xml.attributes().value(u"name"_s);
                if (name == u"_xlnm.Print_Area"_s)
                    b.printArea = xml.readElementText();
                else if (name == u"_xlnm.Print_Titles"_s)
                    b.printTitles = xml.readElementText();
            }
        }
    }
    return b;
}

// ---- fixtures -----------------------------------------------------------------------

const QStringList kPipeRow
    = {u"1-2"_s,    u"30.00"_s, u"0.1500"_s, u"0.0000"_s, u"3.0"_s,    u"10.000"_s, u"0.556"_s,
       u"325.12"_s, u"0.650"_s, u"0.650"_s,  u"211.33"_s, u"0.00"_s,   u"31.70"_s,  u"HDPE双壁波纹管"_s,
       u"dn300"_s,  u"300"_s,   u"3.0"_s,    u"0.90"_s,   u"63.640"_s, u"0.090"_s};
const QStringList kDitchRow
    = {u"2-3"_s,    u"45.50"_s,   u"0.2000"_s, u"0.1500"_s, u"3.0"_s,    u"10.556"_s, u"0.700"_s,
       u"318.50"_s, u"0.800"_s,   u"0.736"_s,  u"234.42"_s, u"5.00"_s,   u"87.06"_s,  u"矩形明沟 n=0.013"_s,
       u"0.4"_s,    u"0.4×0.5"_s, u"2.0"_s,    u"0.95"_s,   u"95.000"_s, u"0.091"_s};

CalcBookData TwoSegments()
{
    CalcBookData d;
    d.rows = {kPipeRow, kDitchRow};
    d.province = u"天津"_s;
    d.city = u"天津"_s;
    d.formulaText = u"q=2141×(1+0.562lgP)/(t+7.0)^0.693"_s;
    d.returnPeriods = u"3"_s;
    d.defaultMaterial = u"HDPE双壁波纹管"_s;
    return d;
}

const QString kColumnLetters = u"ABCDEFGHIJKLMNOPQRST"_s;

QString Ref(int column, int row)
{
    return kColumnLetters.mid(column, 1) + QString::number(row);
}

// The text as XML 1.0 can carry it: no control characters but tab and line feed, no lone
// surrogates, no U+FFFE or U+FFFF.
QString WithoutForbiddenCharacters(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
        } else if (!c.isSurrogate() && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF
                   && (c.unicode() >= 0x20 || c == u'\t' || c == u'\n')) {
            out += c;
        }
    }
    return out;
}

// ---- books for the real clients -----------------------------------------------------

// Every book the tests write is read back by the last test with openpyxl and with
// LibreOffice, each of them started once for all the books.
struct WrittenBook {
    QString path;
    CalcBookData data;
};

class RealClients : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_trashHome.isValid());
        // A trash of the tests' own: replaced books must not land in the user's trash.
        qputenv("XDG_DATA_HOME", m_trashHome.path().toUtf8());
    }

    QString folder() const { return m_folder.path(); }
    QString trashHome() const { return m_trashHome.path(); }
    void add(const QString &path, const CalcBookData &data) { m_books.push_back({path, data}); }
    bool empty() const { return m_books.empty(); }
    void checkWithOpenpyxl();
    void checkWithLibreOffice();

private:
    QTemporaryDir m_folder, m_trashHome;
    std::vector<WrittenBook> m_books;
};

RealClients *g_clients = nullptr;

// Writes a book for a test and hands it on to the real clients.
QString WriteBookForTest(const QString &name, const CalcBookData &data)
{
    const QString path = g_clients->folder() + u"/"_s + name;
    WriteCalcBook(path, data);
    g_clients->add(path, data);
    return path;
}

// What a reader must find in a cell of the book: a text, a number or nothing.
struct Expected {
    QString text;
    bool number = false;
};

std::map<std::pair<int, int>, Expected> ExpectedCells(const CalcBookData &d)
{
    std::map<std::pair<int, int>, Expected> cells;
    cells[{1, 0}] = {u"排水管道计算表"_s};
    // The project's name on an underline of at least 48 characters.
    const QString project = d.project.isEmpty() ? QString() : u"  "_s + d.project + u"  "_s;
    cells[{2, 0}] = {WithoutForbiddenCharacters(u"工程名称:"_s + project.leftJustified(48, u' '))};
    cells[{4, 0}] = {u"一、雨水计算："_s};
    cells[{6, 0}] = {u"  默认重现期P(年): P="_s + d.returnPeriods + u"年  "_s};
    // The materials the rows name, each once in the order of first use.
    QStringList materials;
    for (const QStringList &row : d.rows)
        if (!row.value(13).trimmed().isEmpty() && !materials.contains(row.value(13).trimmed()))
            materials << row.value(13).trimmed();
    cells[{8, 0}] = {WithoutForbiddenCharacters(u"  地区: %1-%2      管材: %3"_s.arg(
        d.province, d.city, materials.isEmpty() ? d.defaultMaterial : materials.join(u'、')))};
    cells[{9, 0}] = {WithoutForbiddenCharacters(u"  暴雨强度公式: "_s + d.formulaText + u" "_s)};
    cells[{12, 0}] = {u"重力自流状态计算"_s};
    cells[{13, 0}] = {u"设计管段\n编号"_s};
    cells[{13, 15}] = {u"内径mm\n（沟宽×水深m）"_s};
    cells[{13, 19}] = {u"管道坡降I*L\n（m）"_s};
    for (int r = 0; r < int(d.rows.size()); ++r) {
        for (int c = 0; c < 20; ++c) {
            const QString text = WithoutForbiddenCharacters(d.rows[r].value(c));
            const bool stringColumn = c == 0 || c == 13 || c == 14;
            const bool number = !stringColumn && ParseDecimal(text).has_value();
            cells[{14 + r, c}]
                = {stringColumn || number ? text : (text.trimmed().isEmpty() ? QString() : text), number};
        }
    }
    // U: 校核, a text. Columns after U: a heading, then numbers as numbers and other texts as
    // texts.
    cells[{13, 20}] = {u"校核"_s};
    for (int r = 0; r < int(d.rows.size()); ++r)
        cells[{14 + r, 20}] = {d.rows[r].value(33)};
    for (size_t k = 0; k < d.extraColumns.size(); ++k) {
        const int c = 21 + int(k);
        cells[{13, c}] = {d.extraColumns[k].heading};
        for (int r = 0; r < int(d.rows.size()); ++r) {
            const QString text = d.rows[r].value(d.extraColumns[k].cell);
            cells[{14 + r, c}] = {text, ParseDecimal(text).has_value()};
        }
    }
    return cells;
}

void CompareCell(const QString &client, const QString &book, int row, int col, const Expected &want, const QString &got,
                 bool gotNumber)
{
    const std::string where
        = QString(client + u" "_s + QFileInfo(book).fileName() + u" "_s + Ref(col, row)).toStdString();
    if (want.number) {
        EXPECT_TRUE(gotNumber) << where << " should be a number, reads " << got.toStdString();
        const double a = ParseDecimal(want.text).value_or(NAN), b = ParseDecimal(got).value_or(NAN);
        EXPECT_NEAR(a, b, 1e-12 * std::max(1.0, std::fabs(a))) << where;
    } else {
        EXPECT_FALSE(gotNumber) << where << " should be text";
        EXPECT_EQ(got, want.text) << where;
    }
}

const char kOpenpyxlScript[] = R"PY(
import json, sys, warnings
warnings.simplefilter("error")
import openpyxl
out = {}
for path in sys.argv[1:]:
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            number = c.data_type == "n"
            cells.append([c.row, c.column - 1, number, repr(c.value) if number else str(c.value)])
    area = ws.print_area
    if isinstance(area, (list, tuple)):
        area = ",".join(area)
    out[path] = {"cells": cells, "printArea": str(area).split("!")[-1], "orientation": ws.page_setup.orientation,
                 "paperSize": str(ws.page_setup.paperSize), "fitToPage": bool(ws.sheet_properties.pageSetUpPr.fitToPage),
                 "maxRow": ws.max_row, "maxColumn": ws.max_column, "printTitles": str(ws.print_title_rows),
                 "footer": ws.oddFooter.center.text or "",
                 "margins": [ws.page_margins.left, ws.page_margins.right, ws.page_margins.top, ws.page_margins.bottom]}
print(json.dumps(out))
)PY";

void RealClients::checkWithOpenpyxl()
{
    QStringList args = {u"-c"_s, QString::fromUtf8(kOpenpyxlScript)};
    for (const auto &b : m_books)
        args << b.path;
    const test::CliRun python = test::runProgram(u"/usr/bin/python3"_s, args, {.timeoutMs = 120000});
    ASSERT_EQ(python.code, 0) << "openpyxl (Debian package python3-openpyxl) failed: " << python.err.toStdString();
    const QJsonObject all = QJsonDocument::fromJson(python.out.toUtf8()).object();
    for (const auto &b : m_books) {
        const QJsonObject book = all.value(b.path).toObject();
        const int lastRow = 13 + int(b.data.rows.size());
        // T, then the 校核 column, then the columns of a line with manholes or elevations.
        const int lastColumn = 21 + int(b.data.extraColumns.size());
        QString lastLetters;
        for (int c = lastColumn; c > 0; c = (c - 1) / 26)
            lastLetters.prepend(QChar(u'A' + (c - 1) % 26));
        EXPECT_EQ(book.value(u"printArea"_s).toString(), u"$A$1:$%1$%2"_s.arg(lastLetters).arg(lastRow))
            << b.path.toStdString();
        EXPECT_EQ(book.value(u"orientation"_s).toString(), u"landscape"_s);
        // A4; A3 for a table with columns after U.
        EXPECT_EQ(book.value(u"paperSize"_s).toString(), b.data.extraColumns.empty() ? u"9"_s : u"8"_s);
        EXPECT_TRUE(book.value(u"fitToPage"_s).toBool());
        EXPECT_EQ(book.value(u"maxRow"_s).toInt(), lastRow);
        EXPECT_EQ(book.value(u"maxColumn"_s).toInt(), lastColumn);
        EXPECT_EQ(book.value(u"printTitles"_s).toString(), u"$13:$13"_s);
        EXPECT_EQ(book.value(u"footer"_s).toString(), u"第 &P 页 共 &N 页"_s);
        for (const QJsonValue &margin : book.value(u"margins"_s).toArray())
            EXPECT_GT(margin.toDouble(), 0.0);
        std::map<std::pair<int, int>, std::pair<QString, bool>> got;
        for (const QJsonValue &v : book.value(u"cells"_s).toArray()) {
            const QJsonArray c = v.toArray();
            got[{c[0].toInt(), c[1].toInt()}] = {c[3].toString(), c[2].toBool()};
        }
        for (const auto &[pos, want] : ExpectedCells(b.data)) {
            const auto it = got.find(pos);
            CompareCell(u"openpyxl"_s, b.path, pos.first, pos.second, want,
                        it == got.end() ? QString() : it->second.first, it != got.end() && it->second.second);
        }
    }
}

// A CSV file as LibreOffice writes it: "," between fields, '"' around fields that need it.
std::vector<QStringList> ParseCsv(const QString &text)
{
    std::vector<QStringList> rows(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            rows.back() << field;
            field.clear();
        } else if (c == u'\n') {
            rows.back() << field;
            field.clear();
            rows.emplace_back();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !rows.back().isEmpty())
        rows.back() << field;
    else
        rows.pop_back();
    return rows;
}

void RealClients::checkWithLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    ASSERT_FALSE(soffice.isEmpty()) << "soffice not found (Debian package libreoffice-calc-nogui)";
    QTemporaryDir profile, out;
    // Raw values, UTF-8, "," and '"': the filter options of LibreOffice's CSV export.
    QStringList args = {u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(),
                        u"--headless"_s,
                        u"--norestore"_s,
                        u"--convert-to"_s,
                        u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false"_s,
                        u"--outdir"_s,
                        out.path()};
    for (const auto &b : m_books)
        args << b.path;
    const test::CliRun lo = test::runProgram(soffice, args, {.timeoutMs = 300000});
    const QString &errors = lo.err;
    ASSERT_EQ(lo.code, 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains(u"Error"_s)) << errors.toStdString();
    for (const auto &b : m_books) {
        const QString csvPath = out.path() + u"/"_s + QFileInfo(b.path).completeBaseName() + u".csv"_s;
        ASSERT_TRUE(QFile::exists(csvPath))
            << "LibreOffice did not convert " << b.path.toStdString() << ": " << lo.out.toStdString();
        const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(readFile(csvPath)));
        EXPECT_EQ(rows.size(), size_t(13 + b.data.rows.size())) << csvPath.toStdString();
        for (const auto &[pos, want] : ExpectedCells(b.data)) {
            const QString got = size_t(pos.first) <= rows.size() ? rows[pos.first - 1].value(pos.second) : QString();
            // The raw export writes numbers without quotes and texts as they are; a number
            // cell reads back as a number, a text cell as its text.
            const bool gotNumber = want.number && ParseDecimal(got).has_value();
            CompareCell(u"LibreOffice"_s, b.path, pos.first, pos.second, want, got, gotNumber);
        }
    }
}

// ---- user interface of the export ---------------------------------------------------

struct RecordingUi : UserInterface {
    struct Message {
        MessageKind kind;
        QString caption, text;
    };
    std::vector<Message> messages;
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override
    {
        messages.push_back({kind, caption, text});
    }
    void showBalloon(Box, const QString &) override { }
    void hideBalloon() override { }
};

// ---- tests --------------------------------------------------------------------------

TEST(CalcBook, TwoSegmentsFillStringsRowsAndTitleBlock)
{
    const CalcBookData data = TwoSegments();
    const Book b = ReadBook(readFile(WriteBookForTest(u"two.xlsx"_s, data)));

    EXPECT_EQ(b.count, u"37"_s);
    EXPECT_EQ(b.uniqueCount, u"37"_s);
    ASSERT_EQ(b.strings.size(), 37);
    EXPECT_EQ(b.rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    // Material, diameter, segment number: strings 31-33 for row 1 and 34-36 for row 2.
    const struct {
        const char16_t *ref;
        int index;
        QString text;
    } strings[] = {
        {u"N14", 31, u"HDPE双壁波纹管"_s},   {u"O14", 32, u"dn300"_s}, {u"A14", 33, u"1-2"_s},
        {u"N15", 34, u"矩形明沟 n=0.013"_s}, {u"O15", 35, u"0.4"_s},   {u"A15", 36, u"2-3"_s},
    };
    for (const auto &s : strings) {
        const Cell &c = b.cells.at(QString::fromUtf16(s.ref));
        EXPECT_EQ(c.type, u"s"_s) << s.index;
        EXPECT_EQ(c.value.toInt(), s.index);
        EXPECT_EQ(b.strings[s.index], s.text);
    }
    EXPECT_EQ(b.cells.at(u"B14"_s).type, QString());
    EXPECT_EQ(b.cells.at(u"B14"_s).value, u"30.00"_s);
    EXPECT_EQ(b.cells.at(u"T15"_s).value, u"0.091"_s);
    // The ditch's width × depth cannot be a number: a text cell of the same style.
    EXPECT_EQ(b.cells.at(u"P15"_s).type, u"inlineStr"_s);
    EXPECT_EQ(b.text(u"P15"_s), u"0.4×0.5"_s);
    EXPECT_EQ(b.cells.at(u"P15"_s).style, b.cells.at(u"P14"_s).style);

    EXPECT_EQ(b.text(u"A6"_s), u"  默认重现期P(年): P=3年  "_s);
    // The materials the segments use, not the main window's default.
    EXPECT_EQ(b.text(u"A8"_s), u"  地区: 天津-天津      管材: HDPE双壁波纹管、矩形明沟 n=0.013"_s);
    EXPECT_EQ(b.text(u"A9"_s), u"  暴雨强度公式: q=2141×(1+0.562lgP)/(t+7.0)^0.693 "_s);
    EXPECT_EQ(b.text(u"A13"_s), u"设计管段\n编号"_s);
    EXPECT_EQ(b.text(u"T13"_s), u"管道坡降I*L\n（m）"_s);

    // The print area and the sheet's extent reach the last data row.
    EXPECT_EQ(b.printArea, u"Sheet1!$A$1:$U$15"_s);
    EXPECT_EQ(b.dimension, u"A1:U15"_s);
}

// The runs of a rich-text shared string: (underlined, text).
std::vector<std::pair<bool, QString>> Runs(const QByteArray &sharedStrings, int index)
{
    std::vector<std::pair<bool, QString>> runs;
    QXmlStreamReader xml(sharedStrings);
    int item = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"si"_s)
            ++item;
        else if (item == index && xml.name() == u"r"_s)
            runs.emplace_back(false, QString());
        else if (item == index && xml.name() == u"u"_s && !runs.empty())
            runs.back().first = true;
        else if (item == index && xml.name() == u"t"_s && !runs.empty())
            runs.back().second = xml.readElementText();
    }
    return runs;
}

// The cells of the sheet 设计校核 by reference: every one an inline text.
std::map<QString, QString> CheckSheetCells(const Book &b)
{
    std::map<QString, QString> cells;
    QXmlStreamReader xml(b.parts.at(u"xl/worksheets/sheet2.xml"_s));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c"_s) {
            const QString ref = xml.attributes().value(u"r"_s).toString();
            cells[ref] = ReadItemText(xml);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

// The 校核 column after the table's twenty, and the findings on a sheet of their own.
TEST(CalcBook, CheckColumnAndCheckSheet)
{
    CalcBookData data = TwoSegments();
    while (data.rows[0].size() < 34)
        data.rows[0] << QString();
    data.rows[0][33] = u"错误"_s;
    data.findings = {{u"1-2"_s, u"满流能力"_s, u"400.57L/s"_s, u"≤400.108L/s"_s, u"5.2.4"_s, u"错误"_s, u"a < b"_s},
                     {u"1-2"_s, u"最小流速"_s, u"0.61m/s"_s, u"≥0.75m/s"_s, u"5.2.7"_s, u"警告"_s, QString()}};
    const Book b = ReadBook(BuildCalcBook(data));
    EXPECT_EQ(b.text(u"U13"_s), u"校核"_s);
    EXPECT_EQ(b.text(u"U14"_s), u"错误"_s);
    EXPECT_EQ(b.text(u"U15"_s), QString());
    EXPECT_TRUE(b.parts.at(u"xl/workbook.xml"_s).contains(u"<sheet name=\"设计校核\""_s.toUtf8()));

    std::map<QString, QString> cells = CheckSheetCells(b);
    EXPECT_EQ(cells[u"A2"_s], u"管段编号"_s);
    EXPECT_EQ(cells[u"G2"_s], u"说明"_s);
    const QStringList third = {cells[u"A3"_s], cells[u"B3"_s], cells[u"C3"_s], cells[u"D3"_s],
                               cells[u"E3"_s], cells[u"F3"_s], cells[u"G3"_s]};
    EXPECT_EQ(third, data.findings[0]); // escaped on the way in, read back whole
    EXPECT_EQ(cells[u"B4"_s], u"最小流速"_s);
    EXPECT_EQ(cells.count(u"A5"_s), 0u);
    EXPECT_TRUE(b.parts.at(u"xl/worksheets/sheet2.xml"_s).contains(R"(<dimension ref="A1:G4"/>)"));

    data.findings.clear();
    cells = CheckSheetCells(ReadBook(BuildCalcBook(data)));
    EXPECT_EQ(cells[u"A3"_s], u"各管段均通过校核。"_s);
}

TEST(CalcBook, PrintedPagesRepeatTheHeadingsAndCountThemselves)
{
    const Book b = ReadBook(BuildCalcBook(TwoSegments()));
    // The column headings are found by their text, not by a row number taken on trust.
    int headings = 0;
    for (const int r : b.rows)
        if (b.text(u"A%1"_s.arg(r)) == u"设计管段\n编号"_s)
            headings = r;
    ASSERT_GT(headings, 0);
    EXPECT_EQ(b.printTitles, u"Sheet1!$%1:$%1"_s.arg(headings));
    EXPECT_EQ(b.footer, u"&C第 &P 页 共 &N 页"_s);

    // Office printers leave about 4 to 5 mm of every edge blank; 0.17 in is 4.3 mm.
    for (const char *side : {"left", "right", "top", "bottom", "header", "footer"}) {
        ASSERT_TRUE(b.margins.count(QString::fromLatin1(side))) << side;
        EXPECT_GE(b.margins.at(QString::fromLatin1(side)), 0.17) << side;
    }
    // The footer line (up to 11 pt, 0.153 in) fits between its distance and the table.
    EXPECT_GE(b.margins.at(u"bottom"_s) - b.margins.at(u"footer"_s), 11.0 / 72.0);
    EXPECT_GT(b.margins.at(u"top"_s), b.margins.at(u"header"_s));
}

TEST(CalcBook, ColumnsShowWhatTheTableHolds)
{
    const Book b = ReadBook(BuildCalcBook(TwoSegments()));

    // The decimals of the table's text forms (FormatFixed d) for sheet columns B to T; P, the
    // inner diameter, is written in general form and has no fixed count.
    const struct {
        char column;
        int decimals;
    } fixed[] = {{'B', 2}, {'C', 4}, {'D', 4}, {'E', 1}, {'F', 3}, {'G', 3}, {'H', 2}, {'I', 3},
                 {'J', 3}, {'K', 2}, {'L', 2}, {'M', 2}, {'Q', 1}, {'R', 2}, {'S', 3}, {'T', 3}};
    for (const auto &f : fixed) {
        const QString ref = QChar::fromLatin1(f.column) + u"14"_s;
        const QString code = b.styleOf(ref).formatCode;
        // "0.0000_);[Red]\(0.0000\)": the zeros after the point of the positive section.
        const QString positive = code.section(u';', 0, 0);
        const qsizetype point = positive.indexOf(u'.');
        int decimals = 0;
        while (point >= 0 && point + 1 + decimals < positive.size() && positive[point + 1 + decimals] == u'0')
            ++decimals;
        EXPECT_EQ(decimals, f.decimals) << ref.toStdString() << " " << code.toStdString();
    }

    // Flows are litres per second.
    EXPECT_EQ(b.text(u"L13"_s), u"附加流量\n（升/秒）"_s);
    EXPECT_EQ(b.text(u"M13"_s), u"设计流量Q\n（升/秒）"_s);
    EXPECT_EQ(b.text(u"S13"_s), u"排水能力Q'\n（升/秒）"_s);

    // A ditch descriptor fits the material column on one line. Widths count the digit width
    // of the default font (宋体 11 pt, a half-width character 5.5 pt); the cells use 9 pt, so
    // a half-width character takes 9/11 of a unit and a CJK character twice that, and a cell
    // pads its text by 5 pixels (7 pixels a unit): "梯形明沟 n=0.015 m=1.5" is 4 × 2 + 14 = 22
    // half-widths, 22 × 9 / 11 + 5 / 7 = 18.7 units.
    EXPECT_GE(b.columnWidths.at(14), 22 * 9.0 / 11.0 + 5.0 / 7.0);
    EXPECT_TRUE(b.styleOf(u"N14"_s).wrap);
    // Rows whose texts fit keep the sheet's default height.
    EXPECT_EQ(b.fixedHeightRows, (std::vector<int>{1, 13}));

    // The company is the user's to fill in: an underlined blank after "编制单位:".
    const auto runs = Runs(b.parts.at(u"xl/sharedStrings.xml"_s), 1);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].second, u"编制单位:"_s);
    EXPECT_TRUE(runs[1].first);
    EXPECT_GE(runs[1].second.size(), 12);
    EXPECT_TRUE(runs[1].second.trimmed().isEmpty()) << runs[1].second.toStdString();
    EXPECT_TRUE(runs[2].second.contains(u"编制日期"_s));
}

// The title block: 工程名称 on a line of its own under the title, the names of 设计, 校对 and
// 审核 on the signature line, each on its underline (a blank underline when not given), and
// the connection of the pipes when the line has its elevations.
TEST(CalcBook, TitleBlockNamesTheProjectAndThePeople)
{
    CalcBookData data = TwoSegments();
    data.project = u"城东路雨水工程"_s;
    data.designer = u"张三"_s;
    data.reviewer = u"王五"_s;
    data.connection = u"管顶平接"_s;
    const Book b = ReadBook(BuildCalcBook(data));
    EXPECT_EQ(b.text(u"A2"_s).trimmed(), u"工程名称:  城东路雨水工程"_s);
    EXPECT_EQ(b.text(u"A7"_s).simplified(),
              u"管道连接方式: 管顶平接 管道规格按本地区市场供应情况定,圆管最大直径(毫米):"_s);
    EXPECT_EQ(b.cells.at(u"A3"_s).value.toInt(), 1); // the signature line
    const auto runs = Runs(b.parts.at(u"xl/sharedStrings.xml"_s), 1);
    // (caption, the name on its underline): the checker is a blank of 14 half-widths.
    const std::pair<QString, QString> people[] = {
        {u"设计:"_s, u"  张三  "_s + QString(14 - 6, u' ')},
        {u"校对:"_s, QString(14, u' ')},
        {u"审核:"_s, u"  王五  "_s + QString(14 - 6, u' ')},
    };
    for (const auto &person : people) {
        const QString &caption = person.first, &name = person.second;
        const auto at
            = std::find_if(runs.begin(), runs.end(), [&](const auto &r) { return r.second.trimmed() == caption; });
        ASSERT_TRUE(at != runs.end() && at + 1 != runs.end()) << caption.toStdString();
        EXPECT_FALSE(at->first);
        EXPECT_TRUE((at + 1)->first) << caption.toStdString();
        EXPECT_EQ((at + 1)->second, name) << caption.toStdString();
    }
    // Without names and elevations: blanks, and no connection.
    const Book plain = ReadBook(BuildCalcBook(TwoSegments()));
    EXPECT_EQ(plain.text(u"A2"_s), u"工程名称:"_s + QString(48, u' '));
    EXPECT_FALSE(plain.text(u"A7"_s).contains(u"平接"_s));
    WriteBookForTest(u"标题.xlsx"_s, data);
}

// A line with manholes and elevations: the columns after U (校核) carry them, the sheet and
// its print area reach over them, and a line of today's book has nothing after U.
TEST(CalcBook, ElevationColumnsFollowTheTable)
{
    EXPECT_EQ(ReadBook(BuildCalcBook(TwoSegments())).cells.count(u"V14"_s), 0u);

    CalcBookData d = TwoSegments();
    // Cells 20 to 28 of the table rows: manholes, ground, inverts, depths, drop.
    d.rows[0] << QStringList{u"Y1"_s,    u"Y2"_s,    u"10.500"_s, u"10.400"_s, u"9.200"_s,
                             u"8.840"_s, u"1.300"_s, u"1.560"_s,  QString()};
    d.rows[1] << QStringList{u"Y2"_s,    u"出口"_s,  u"10.400"_s, u"10.250"_s,      u"7.500"_s,
                             u"7.409"_s, u"2.900"_s, u"2.841"_s,  u"1.340 跌水井"_s};
    const QStringList headings
        = {u"起点井号"_s,        u"终点井号"_s,  u"起点地面标高m"_s, u"终点地面标高m"_s, u"起点管内底标高m"_s,
           u"终点管内底标高m"_s, u"起点埋深m"_s, u"终点埋深m"_s,     u"跌水m"_s};
    for (int k = 0; k < headings.size(); ++k)
        d.extraColumns.push_back({headings[k], 20 + k});
    const Book b = ReadBook(BuildCalcBook(d));
    const QStringList letters = {u"V"_s, u"W"_s, u"X"_s, u"Y"_s, u"Z"_s, u"AA"_s, u"AB"_s, u"AC"_s, u"AD"_s};
    for (int k = 0; k < headings.size(); ++k)
        EXPECT_EQ(b.cells.at(letters[k] + u"13"_s).value, headings[k]);
    EXPECT_EQ(b.cells.at(u"V14"_s).value, u"Y1"_s); // an id is a text
    EXPECT_EQ(b.cells.at(u"V14"_s).type, u"inlineStr"_s);
    EXPECT_EQ(b.cells.at(u"Z14"_s).value, u"9.200"_s); // an elevation a number, 3 decimals
    EXPECT_TRUE(b.cells.at(u"Z14"_s).type.isEmpty());
    EXPECT_TRUE(b.styleOf(u"Z14"_s).formatCode.startsWith(u"0.000_)"_s));
    EXPECT_FALSE(b.cells.at(u"AD14"_s).hasValue);
    EXPECT_EQ(b.cells.at(u"AD15"_s).value, u"1.340 跌水井"_s);
    EXPECT_EQ(b.dimension, u"A1:AD15"_s);
    EXPECT_EQ(b.printArea, u"Sheet1!$A$1:$AD$15"_s);
    EXPECT_EQ(b.columnWidths.at(30), 11); // the drop and its mark on one line
    WriteBookForTest(u"标高.xlsx"_s, d);  // opened by openpyxl and LibreOffice below
}

// The printed size of the data cells' 9 pt text: the sheet fitted to the width of its paper
// (landscape, less the side margins). A column of width w (in digits of 7 pixels, its padding
// included) is trunc((256 w + trunc(128 / 7)) / 256 × 7) pixels of 0.75 pt (ECMA-376 part 1,
// 18.3.1.13). Paper code 9 is A4 (297 mm across in landscape), 8 is A3 (420 mm).
double PrintedDataPoints(const Book &b, int lastColumn)
{
    const QString sheet = QString::fromUtf8(b.parts.at(u"xl/worksheets/sheet1.xml"_s));
    const QRegularExpressionMatch paper = QRegularExpression(uR"re(<pageSetup paperSize="(\d+)")re"_s).match(sheet);
    EXPECT_TRUE(paper.hasMatch());
    const double paperMm = paper.captured(1) == u"8"_s ? 420 : paper.captured(1) == u"9"_s ? 297 : 0;
    const double printable = paperMm / 25.4 * 72 - (b.margins.at(u"left"_s) + b.margins.at(u"right"_s)) * 72;
    double points = 0;
    for (int c = 1; c <= lastColumn; ++c) {
        const double w = b.columnWidths.count(c) ? b.columnWidths.at(c) : 9.0; // defaultColWidth
        points += std::trunc((256 * w + std::trunc(128.0 / 7)) / 256 * 7) * 0.75;
    }
    return 9 * std::min(1.0, printable / points);
}

// With manholes and elevations (nine columns after U) the table's text prints at 7 pt or more.
TEST(CalcBook, WideTablePrintsReadably)
{
    CalcBookData d = TwoSegments();
    const QStringList headings
        = {u"起点井号"_s,        u"终点井号"_s,  u"起点地面标高m"_s, u"终点地面标高m"_s, u"起点管内底标高m"_s,
           u"终点管内底标高m"_s, u"起点埋深m"_s, u"终点埋深m"_s,     u"跌水m"_s};
    for (int k = 0; k < headings.size(); ++k)
        d.extraColumns.push_back({headings[k], 20 + k});
    for (QStringList &row : d.rows)
        row << QStringList{u"YS-0123"_s, u"YS-0124"_s, u"10.500"_s, u"10.400"_s,      u"9.200"_s,
                           u"8.840"_s,   u"1.300"_s,   u"1.560"_s,  u"1.340 跌水井"_s};
    const Book b = ReadBook(BuildCalcBook(d));
    EXPECT_GE(PrintedDataPoints(b, 21 + 9), 7.0);
    // An elevation, a depth and a manhole id fit their columns on one line of 9 pt: 7 pixels
    // a unit, 5 of them padding; a digit of 宋体 9 pt is 9/11 of the unit's 7 pixels, a CJK
    // character twice that.
    const auto fits
        = [&b](int column, double halfWidths) { return b.columnWidths.at(column) * 7 - 5 >= halfWidths * 7 * 9 / 11; };
    EXPECT_TRUE(fits(22, 7)) << "YS-0123";
    EXPECT_TRUE(fits(24, 6)) << "10.500";
    EXPECT_TRUE(fits(28, 5)) << "1.300";
    EXPECT_TRUE(fits(30, 12)) << "1.340 跌水井";
    // A line of today keeps its A4 page.
    EXPECT_TRUE(b.parts.at(u"xl/worksheets/sheet1.xml"_s).contains(R"(<pageSetup paperSize="8")"));
    EXPECT_TRUE(ReadBook(BuildCalcBook(TwoSegments()))
                    .parts.at(u"xl/worksheets/sheet1.xml"_s)
                    .contains(R"(<pageSetup paperSize="9")"));
    WriteBookForTest(u"A3.xlsx"_s, d);
}

TEST(CalcBook, RowsGrowWithTheirWrappedTexts)
{
    // The material column (20 units) holds (20 - 5/7) × 11/9 = 23 half-width characters of
    // 9 pt a line. "HDPE双壁波纹管（外径系列）" is 4 + 11 × 2 = 26 half-widths: two lines.
    // The concrete name is 24 CJK or full-width characters, 48 half-widths: three lines.
    // A line of 9 pt text needs at least 11.25 pt (a line pitch of 1.25).
    const struct {
        QString material;
        int lines;
    } cases[] = {
        {u"HDPE双壁波纹管"_s, 1},
        {u"梯形明沟 n=0.015 m=1.5"_s, 1},
        {u"HDPE双壁波纹管（外径系列）"_s, 2},
        {u"钢筋混凝土管（企业标准Ⅱ级管，承插式橡胶圈接口）"_s, 3},
        {u"PE管\n第二行"_s, 2},
    };
    CalcBookData data = TwoSegments();
    data.rows.clear();
    for (const auto &c : cases) {
        QStringList row = kPipeRow;
        row[13] = c.material;
        data.rows << row;
    }
    const Book b = ReadBook(readFile(WriteBookForTest(u"heights.xlsx"_s, data)));
    int row = 14;
    for (const auto &c : cases) {
        const bool fixed = std::count(b.fixedHeightRows.begin(), b.fixedHeightRows.end(), row) > 0;
        if (c.lines == 1) {
            EXPECT_FALSE(fixed || b.rowHeights.count(row)) << c.material.toStdString();
        } else {
            ASSERT_TRUE(fixed && b.rowHeights.count(row)) << c.material.toStdString();
            EXPECT_GE(b.rowHeights.at(row), c.lines * 11.25) << c.material.toStdString();
            EXPECT_LT(b.rowHeights.at(row), (c.lines + 1) * 11.25) << c.material.toStdString();
        }
        ++row;
    }
}

TEST(CalcBook, PackageIsCompleteAndConsistent)
{
    for (const int n : {1, 2, 40}) {
        CalcBookData data = TwoSegments();
        data.rows.clear();
        for (int i = 0; i < n; ++i)
            data.rows << (i % 2 ? kDitchRow : kPipeRow);
        const Book b = ReadBook(BuildCalcBook(data));
        EXPECT_EQ(b.count.toInt(), 3 * n + 31);
        EXPECT_EQ(b.rows.size(), size_t(13 + n));

        QStringList names;
        for (const auto &[name, bytes] : b.parts) {
            names << name;
            QXmlStreamReader xml(bytes);
            int depth = 0, innerComments = 0;
            while (!xml.atEnd()) {
                xml.readNext();
                depth += xml.isStartElement() - xml.isEndElement();
                innerComments += xml.isComment() && depth > 0;
            }
            EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
            // A marker left behind would sit inside the root element as a comment.
            EXPECT_EQ(innerComments, 0) << name.toStdString();
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << name.toStdString();
        }
        names.sort();
        EXPECT_EQ(names,
                  (QStringList{u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"docProps/app.xml"_s,
                               u"docProps/core.xml"_s, u"docProps/custom.xml"_s, u"xl/_rels/workbook.xml.rels"_s,
                               u"xl/sharedStrings.xml"_s, u"xl/styles.xml"_s, u"xl/theme/theme1.xml"_s,
                               u"xl/workbook.xml"_s, u"xl/worksheets/sheet1.xml"_s, u"xl/worksheets/sheet2.xml"_s}));

        // Every relationship leads to a part of the package, every part has its content type.
        for (const auto &[name, bytes] : b.parts) {
            if (!name.endsWith(u".rels"_s))
                continue;
            const QString source = name.section(u'/', 0, -3);
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"Relationship"_s) {
                    const QString target = xml.attributes().value(u"Target"_s).toString();
                    const QString full = QDir::cleanPath(source.isEmpty() ? target : source + u"/"_s + target);
                    EXPECT_TRUE(b.parts.count(full)) << name.toStdString() << " -> " << full.toStdString();
                }
            }
        }
        QXmlStreamReader types(b.parts.at(u"[Content_Types].xml"_s));
        QStringList overridden;
        while (!types.atEnd()) {
            types.readNext();
            if (types.isStartElement() && types.name() == u"Override"_s) {
                const QString part = types.attributes().value(u"PartName"_s).toString().mid(1);
                EXPECT_TRUE(b.parts.count(part)) << part.toStdString();
                overridden << part;
            }
        }
        for (const QString &name : names) {
            if (!name.endsWith(u".rels"_s) && name != u"[Content_Types].xml"_s) {
                EXPECT_TRUE(overridden.contains(name)) << name.toStdString();
            }
        }
    }
}

TEST(CalcBook, OnlyNumbersBecomeNumberCells)
{
    const struct {
        QString text;
        QString type; // "" number, "inlineStr" text, "-" empty cell
        QString value;
    } cases[] = {
        {u"30.00"_s, u""_s, u"30.00"_s},
        {u" 12.5 "_s, u""_s, u"12.5"_s},
        {u"-0.25"_s, u""_s, u"-0.25"_s},
        {u"5."_s, u""_s, u"5"_s},
        {u"1e3"_s, u""_s, u"1000"_s},
        {u"+2"_s, u""_s, u"2"_s},
        {u""_s, u"-"_s, u""_s},
        {u"   "_s, u"-"_s, u""_s},
        {u"0.4×0.5"_s, u"inlineStr"_s, u"0.4×0.5"_s},
        {u"1,5"_s, u"inlineStr"_s, u"1,5"_s},
        {u"inf"_s, u"inlineStr"_s, u"inf"_s},
        {u"1e999"_s, u"inlineStr"_s, u"1e999"_s},
    };
    CalcBookData data = TwoSegments();
    data.rows.clear();
    for (const auto &c : cases) {
        QStringList row = kPipeRow;
        row[3] = c.text;  // D, 0.000
        row[15] = c.text; // P, 0.0
        data.rows << row;
    }
    // Texts that look like numbers stay texts in the segment, material and diameter columns.
    data.rows << QStringList{u"1"_s, u"2"_s, u""_s, u""_s,    u""_s,    u""_s, u""_s, u""_s, u""_s, u""_s,
                             u""_s,  u""_s,  u""_s, u"123"_s, u"300"_s, u""_s, u""_s, u""_s, u""_s, u""_s};
    const Book b = ReadBook(readFile(WriteBookForTest(u"numbers.xlsx"_s, data)));
    int row = 14;
    for (const auto &c : cases) {
        for (const QChar col : {u'D', u'P'}) {
            const QString ref = col + QString::number(row);
            const Cell &cell = b.cells.at(ref);
            if (c.type == u"-"_s) {
                EXPECT_FALSE(cell.hasValue) << ref.toStdString();
                EXPECT_TRUE(cell.type.isEmpty());
            } else {
                EXPECT_EQ(cell.type, c.type) << ref.toStdString();
                EXPECT_EQ(cell.value, c.value) << ref.toStdString();
            }
            EXPECT_EQ(cell.style, b.cells.at(col + u"14"_s).style) << ref.toStdString();
        }
        ++row;
    }
    for (const QChar col : {u'A', u'N', u'O'})
        EXPECT_EQ(b.cells.at(col + QString::number(row)).type, u"s"_s);
    EXPECT_EQ(b.text(u"A%1"_s.arg(row)), u"1"_s);
    EXPECT_EQ(b.text(u"N%1"_s.arg(row)), u"123"_s);
    EXPECT_EQ(b.text(u"O%1"_s.arg(row)), u"300"_s);
    EXPECT_EQ(b.cells.at(u"B%1"_s.arg(row)).value, u"2"_s);
    EXPECT_FALSE(b.cells.at(u"C%1"_s.arg(row)).hasValue);
}

TEST(CalcBook, TextsAreEscapedAndForbiddenCharactersDropped)
{
    CalcBookData data = TwoSegments();
    data.province = u"A&B<省>"_s;
    data.city = u"\"市\" 'x'"_s;
    data.formulaText = u"q=1<2 && 3>2\x01"_s;
    data.defaultMaterial = u"PVC\x0B管]]>"_s;
    data.project = u"<工程> & \"甲\""_s;
    data.designer = u"A&B"_s;
    QStringList row = kPipeRow;
    row[0] = u"1-2 <!--x-->"_s;
    row[13] = u"铸铁管\x1F & <b>"_s;
    row[14] = u"_x0041_ dn300"_s;
    row[15] = u"a<b & c>d \"q\"\x02"_s;
    row[19] = QString(QChar(0xFFFE)) + u"z"_s + QChar(0xD800);
    data.rows = {row, kDitchRow};
    const Book b = ReadBook(readFile(WriteBookForTest(u"escaped.xlsx"_s, data)));

    EXPECT_EQ(b.text(u"A8"_s), u"  地区: A&B<省>-\"市\" 'x'      管材: 铸铁管 & <b>、矩形明沟 n=0.013"_s);
    EXPECT_EQ(b.text(u"A9"_s), u"  暴雨强度公式: q=1<2 && 3>2 "_s);
    EXPECT_EQ(b.text(u"A2"_s), u"工程名称:  <工程> & \"甲\"  "_s + QString(48 - 14, u' '));
    EXPECT_TRUE(b.strings[1].contains(u"设计:  A&B  "_s)) << b.strings[1].toStdString();
    // No row names a material: the default one.
    data.rows = {kPipeRow};
    data.rows[0][13] = QString();
    EXPECT_EQ(ReadBook(BuildCalcBook(data)).text(u"A8"_s), u"  地区: A&B<省>-\"市\" 'x'      管材: PVC管]]>"_s);
    EXPECT_EQ(b.text(u"A14"_s), u"1-2 <!--x-->"_s);
    EXPECT_EQ(b.text(u"N14"_s), u"铸铁管 & <b>"_s);
    // Written escaped as "_x005F_x0041_", which readers show as typed.
    EXPECT_EQ(b.strings[32], u"_x005F_x0041_ dn300"_s);
    EXPECT_EQ(b.text(u"P14"_s), u"a<b & c>d \"q\""_s);
    EXPECT_EQ(b.text(u"T14"_s), u"z"_s);
}

TEST(CalcBook, TargetNameGetsTheBookExtension)
{
    const struct {
        QString chosen, target;
    } cases[] = {
        {u"/d/天津-天津 室外详算结果.xlsx"_s, u"/d/天津-天津 室外详算结果.xlsx"_s},
        {u"/d/book"_s, u"/d/book.xlsx"_s},
        {u"/d/book.txt"_s, u"/d/book.xlsx"_s},
        {u"/d/a.b.xls"_s, u"/d/a.b.xlsx"_s},
        {u"/d.v2/book"_s, u"/d.v2/book.xlsx"_s},
        {u"book.XLSX"_s, u"book.xlsx"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalcBookTargetName(c.chosen), c.target) << c.chosen.toStdString();
    EXPECT_EQ(CalcBookProposedName(u"广东"_s, u"广州中心城区"_s), u"广东-广州中心城区 室外详算结果.xlsx"_s);
}

TEST(CalcBook, SecondBookReplacesTheFirstOnlyWhenComplete)
{
    CalcBookData first = TwoSegments();
    first.rows = {kPipeRow};
    const QString path = g_clients->folder() + u"/again.xlsx"_s;
    EXPECT_EQ(WriteCalcBook(path, first), CalcBookReplaced::Nothing);
    const QByteArray firstBytes = readFile(path);

    const CalcBookData second = TwoSegments();
    const CalcBookReplaced replaced = WriteCalcBook(path, second);
    g_clients->add(path, second);
    EXPECT_NE(replaced, CalcBookReplaced::Nothing);
    EXPECT_EQ(ReadBook(readFile(path)).rows.size(), 15u);
    if (replaced == CalcBookReplaced::OldToTrash) {
        // The first book is kept in the trash, whole.
        // The trash of the home folder (here the tests' own data folder) or, for a book on
        // another file system, the trash at the top of that file system.
        const QString top = QStorageInfo(g_clients->folder()).rootPath();
        const QString uid = QString::number(getuid());
        bool found = false;
        const QStringList roots = {g_clients->trashHome(), top + u"/.Trash-"_s + uid, top + u"/.Trash/"_s + uid};
        for (const QString &root : roots) {
            QDirIterator it(root, {u"again*.xlsx"_s}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo entry(it.next());
                if (!entry.filePath().contains(u"Trash"_s) || readFile(entry.filePath()) != firstBytes)
                    continue;
                found = true;
                // Restoring it puts it back at the book's place ("Path=", percent-encoded,
                // absolute or relative to the trash's file system).
                const QString info = QString::fromUtf8(
                    readFile(entry.dir().filePath(u"../info/"_s + entry.fileName() + u".trashinfo"_s)));
                const QString from
                    = QUrl::fromPercentEncoding(info.section(u"\nPath="_s, 1).section(u'\n', 0, 0).toUtf8());
                EXPECT_TRUE(from == path || (!from.startsWith(u'/') && path.endsWith(u'/' + from)))
                    << from.toStdString();
            }
        }
        EXPECT_TRUE(found);
    }
    // Nothing half-written or kept is left beside the book.
    const QStringList left
        = QDir(g_clients->folder())
              .entryList({u"again*"_s, u".pluvenor-book-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{u"again.xlsx"_s});
}

// The book files found under `root` (hidden folders included) whose parts equal `parts`.
int CountBooks(const QString &root, const std::map<QString, QByteArray> &parts)
{
    int found = 0;
    QDirIterator it(root, {u"*.xlsx"_s}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found += Unzip(readFile(it.next())) == parts;
    return found;
}

// A writer killed after each of its steps (a child process of this test program, killed by
// SIGKILL from inside the step: no destructor and no clean-up runs) leaves at the book's
// path a complete book, the old one until the new one has its name, and never loses the
// old one.
TEST(CalcBook, KilledWriterLeavesACompleteBook)
{
    CalcBookData oldData = TwoSegments();
    oldData.rows = {kPipeRow};
    const auto oldParts = Unzip(BuildCalcBook(oldData));
    const auto newParts = Unzip(BuildCalcBook(TwoSegments()));
    ASSERT_FALSE(oldParts == newParts);

    const struct {
        CalcBookWriteStep step;
        bool newInPlace;
        bool oldInTrash;
    } steps[] = {
        {CalcBookWriteStep::NewBookWritten, false, false},
        {CalcBookWriteStep::OldBookKept, false, false},
        {CalcBookWriteStep::NewBookInPlace, true, false},
        {CalcBookWriteStep::OldBookInTrash, true, true},
    };
    for (const auto &s : steps) {
        const int step = int(s.step);
        QTemporaryDir folder(g_clients->folder() + u"/kill-XXXXXX"_s);
        ASSERT_TRUE(folder.isValid());
        // A name of its own in the trash for each step.
        const QString path = folder.filePath(u"计算书%1.xlsx"_s.arg(step));
        WriteCalcBook(path, oldData);

        QProcess child;
        child.start(QFile::symLinkTarget(u"/proc/self/exe"_s),
                    {u"--write-book-and-die"_s, path, QString::number(step)});
        ASSERT_TRUE(child.waitForFinished(60000)) << step;
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit)
            << "the writer went past step " << step << ": " << child.readAllStandardError().toStdString();

        EXPECT_TRUE(Unzip(readFile(path)) == (s.newInPlace ? newParts : oldParts)) << "step " << step;
        // The old book is whole somewhere: at the path, beside it in the writer's private
        // folder, or in the trash.
        const int inFolder = CountBooks(folder.path(), oldParts);
        int inTrash = 0;
        QDirIterator trash(g_clients->trashHome(), {u"计算书%1*.xlsx"_s.arg(step)}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (trash.hasNext())
            inTrash += Unzip(readFile(trash.next())) == oldParts;
        EXPECT_EQ(inTrash, s.oldInTrash ? 1 : 0) << "step " << step;
        EXPECT_GE(inFolder + inTrash, 1) << "the old book was lost at step " << step;
    }
}

TEST(CalcBook, OldBookReachesTheTrashWithoutADataFolder)
{
    // A user without ~/.local/share: the old book goes to the trash inside a new data
    // folder, never into a "files" folder of the current folder.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString oldCurrent = QDir::currentPath();
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    qputenv("XDG_DATA_HOME", work.filePath(u"home/.local/share"_s).toUtf8());
    const QString path = work.filePath(u"book.xlsx"_s);
    CalcBookData first = TwoSegments();
    first.rows = {kPipeRow};
    WriteCalcBook(path, first);
    const QByteArray firstBytes = readFile(path);
    const CalcBookReplaced replaced = WriteCalcBook(path, TwoSegments());
    QDir::setCurrent(oldCurrent);
    qputenv("XDG_DATA_HOME", oldData);

    EXPECT_EQ(replaced, CalcBookReplaced::OldToTrash);
    EXPECT_TRUE(readFile(work.filePath(u"home/.local/share/Trash/files/book.xlsx"_s)) == firstBytes);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{u"book.xlsx"_s, u"home"_s}));
}

TEST(CalcBook, FailedWriteLeavesEverythingAsItWas)
{
    // A folder that does not exist: nothing is written.
    const QString missing = g_clients->folder() + u"/no such folder/book.xlsx"_s;
    EXPECT_THROW(WriteCalcBook(missing, TwoSegments()), Error);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A folder of the book's name is never moved away or replaced.
    const QString folder = g_clients->folder() + u"/folder.xlsx"_s;
    ASSERT_TRUE(QDir().mkpath(folder + u"/inside"_s));
    try {
        WriteCalcBook(folder, TwoSegments());
        ADD_FAILURE() << "a folder was replaced";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u"创建文件不成功，请确定文件是否被占用！"_s);
    }
    EXPECT_TRUE(QFileInfo(folder + u"/inside"_s).isDir());
}

TEST(CalcBook, ExportAsksChecksAndReports)
{
    // An empty table: the message, and no question.
    for (const QList<QStringList> &rows : {QList<QStringList>{}, QList<QStringList>{QStringList(20, QString())},
                                           QList<QStringList>{QStringList{u"  "_s, u"30.00"_s}}}) {
        RecordingUi ui;
        CalcBookData data = TwoSegments();
        data.rows = rows;
        bool asked = false;
        EXPECT_TRUE(ExportCalcBook(data, ui, [&](const QString &, const QString &) {
                        asked = true;
                        return QString();
                    }).isEmpty());
        EXPECT_FALSE(asked);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(ui.messages[0].caption, u"提示"_s);
        EXPECT_EQ(ui.messages[0].text, u"没有计算结果可以输出！"_s);
    }

    const CalcBookData data = TwoSegments();
    { // Cancel writes nothing and says nothing.
        RecordingUi ui;
        QString proposed, filter;
        EXPECT_TRUE(ExportCalcBook(data, ui, [&](const QString &p, const QString &f) {
                        proposed = p;
                        filter = f;
                        return QString();
                    }).isEmpty());
        EXPECT_EQ(proposed, u"天津-天津 室外详算结果.xlsx"_s);
        EXPECT_EQ(filter, u"EXCEL表格文件（*.xlsx）|*.xlsx|PDF文件（*.pdf）|*.pdf|所有文件（*.*）|*.*"_s);
        EXPECT_TRUE(ui.messages.empty());
    }
    { // Another extension becomes .xlsx.
        RecordingUi ui;
        const QString chosen = g_clients->folder() + u"/exported.txt"_s;
        const QString written = ExportCalcBook(data, ui, [&](const QString &, const QString &) { return chosen; });
        EXPECT_EQ(written, g_clients->folder() + u"/exported.xlsx"_s);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_FALSE(QFileInfo::exists(chosen));
        EXPECT_EQ(ReadBook(readFile(written)).rows.size(), 15u);
        g_clients->add(written, data);
    }
    { // A book that cannot be replaced: the error box, nothing written.
        RecordingUi ui;
        const QString folder = g_clients->folder() + u"/taken.xlsx"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(ExportCalcBook(data, ui, [&](const QString &, const QString &) { return folder; }).isEmpty());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(ui.messages[0].caption, u"错误"_s);
        EXPECT_EQ(ui.messages[0].text, u"创建文件不成功，请确定文件是否被占用！"_s);
    }
    { // Any other failure names its cause after "出错：".
        RecordingUi ui;
        const QString chosen = g_clients->folder() + u"/missing/x.xlsx"_s;
        EXPECT_TRUE(ExportCalcBook(data, ui, [&](const QString &, const QString &) { return chosen; }).isEmpty());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, u"错误"_s);
        EXPECT_TRUE(ui.messages[0].text.startsWith(u"出错：无法写入文件"_s)) << ui.messages[0].text.toStdString();
    }
}

// Runs last: the books of all the tests above (or, run alone, a book of its own).
TEST(CalcBookInRealClients, EveryBookReadsTheSameInOpenpyxlAndLibreOffice)
{
    if (g_clients->empty())
        WriteBookForTest(u"alone.xlsx"_s, TwoSegments());
    g_clients->checkWithOpenpyxl();
    g_clients->checkWithLibreOffice();
}

// A long line as LibreOffice prints it: every page repeats the column headings and says
// which page of how many it is, and a trapezoidal ditch's material stays on one line.
TEST(CalcBookInRealClients, LongBookPrintsHeadingsAndPageNumbersOnEveryPage)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    ASSERT_FALSE(soffice.isEmpty()) << "soffice not found (Debian package libreoffice-calc-nogui)";
    const QString ditch = u"梯形明沟 n=0.015 m=1.5"_s;
    CalcBookData data = TwoSegments();
    data.rows.clear();
    for (int i = 1; i <= 150; ++i) {
        QStringList row = i % 3 ? kPipeRow : kDitchRow;
        row[0] = u"%1-%2"_s.arg(i).arg(i + 1);
        if (i % 3 == 0)
            row[13] = ditch;
        data.rows << row;
    }
    QTemporaryDir profile, out;
    const QString path = out.filePath(u"long.xlsx"_s);
    WriteCalcBook(path, data);
    QProcess lo;
    lo.start(soffice,
             {u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(), u"--headless"_s,
              u"--norestore"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, out.path(), path});
    ASSERT_TRUE(lo.waitForFinished(300000)) << "LibreOffice did not finish";
    ASSERT_EQ(lo.exitCode(), 0) << lo.readAllStandardError().toStdString();
    const QString pdf = out.filePath(u"long.pdf"_s);
    ASSERT_TRUE(QFile::exists(pdf));

    const auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " (Debian package poppler-utils)";
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString info = run(u"pdfinfo"_s, {pdf});
    const int pages = info.section(u"Pages:"_s, 1).section(u'\n', 0, 0).trimmed().toInt();
    // 150 rows of 14.25 pt, shrunk to the page's width, need more than one A4 page; the
    // sheet 设计校核 follows on a page of its own.
    ASSERT_GE(pages, 3) << info.toStdString();
    int ditchLines = 0;
    for (int page = 1; page <= pages; ++page) {
        const QString text
            = run(u"pdftotext"_s,
                  {u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s});
        // pdftotext drops the blanks between CJK characters.
        EXPECT_TRUE(QString(text).remove(u' ').contains(u"第%1页共%2页"_s.arg(page).arg(pages))) << "page " << page;
        if (page == pages) {
            EXPECT_TRUE(text.contains(u"设计校核"_s) && text.contains(u"各管段均通过校核"_s)) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(text.contains(u"设计管段"_s) && text.contains(u"管道坡降I*L"_s)) << "page " << page;
        EXPECT_EQ(text.contains(u"排水管道计算表"_s), page == 1) << "page " << page;
        ditchLines += int(text.count(ditch));
    }
    // Fifty rows, and the title block's line of the materials used names it once.
    EXPECT_EQ(ditchLines, 50 + 1);
}

} // namespace

// The child of KilledWriterLeavesACompleteBook: writes the two-segment book to the path and
// kills itself after the given step.
int WriteBookAndDie(const char *path, int step)
{
    try {
        WriteCalcBook(QString::fromLocal8Bit(path), TwoSegments(), [step](CalcBookWriteStep done) {
            if (int(done) == step)
                ::raise(SIGKILL);
        });
    } catch (const Error &e) {
        fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 2;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--write-book-and-die")
        return WriteBookAndDie(argv[2], std::atoi(argv[3]));
    ::testing::InitGoogleTest(&argc, argv);
    g_clients = new RealClients;
    ::testing::AddGlobalTestEnvironment(g_clients); // owned by GoogleTest from here
    return RUN_ALL_TESTS();
}
