// The table import (载入数据 and network import of a .csv or .xlsx file): time and peak
// memory for a sewer line of 10 000 segments in both formats (the aim: under 2 s and
// 200 MB), and for files made to cost: one cell in the last column taken (IV) on each of
// 100 000 rows, 60 MB of blank lines, and 100 000 rows of 19 cells without a heading row
// (every cell looked at as a heading). Each case reports the peak resident memory of its
// own runs (peak_MB: VmHWM after the peak was reset, Linux).
//   build/bench/table_import_bench [--benchmark_filter=Csv10000]
#include "common/Zip.h"
#include "import/TableImport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <string>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

void write(const QString &name, const QByteArray &bytes)
{
    QFile f(folder().filePath(name));
    (void)f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The row of segment i (0-based) as cell texts, the columns of a branched line.
QStringList segment(int i)
{
    return {u"Y%1"_s.arg(i + 1),
            u"Y%1"_s.arg(i + 2),
            QString::number(20 + i % 50),
            u"0.%1"_s.arg(1000 + i % 9000),
            QString::number(1 + i % 5),
            u"0.65"_s,
            i % 7 == 0 ? u"5"_s : QString(),
            i % 3 ? u"HDPE双壁波纹管"_s : u"钢筋混凝土管"_s,
            QString(),
            u"%1.5"_s.arg(2 + i % 4),
            u"%1.250"_s.arg(100 - i % 30),
            u"%1.200"_s.arg(100 - (i + 1) % 30),
            u"干管"_s,
            u"车行道"_s};
}

const QStringList Headings
    = {u"起点井号"_s,      u"终点井号"_s,      u"管段长度m"_s,  u"本段面积ha"_s,     u"重现期Y"_s,
       u"径流系数"_s,      u"附加流量L/s"_s,   u"管(沟)材质"_s, u"管径|沟底宽(m)"_s, u"坡度‰"_s,
       u"起点地面标高m"_s, u"终点地面标高m"_s, u"管段类型"_s,   u"道路类型"_s};
constexpr int Segments = 10000;

QString csvPath()
{
    static const QString path = [] {
        QString text = Headings.join(u',') + u"\r\n"_s;
        for (int i = 0; i < Segments; ++i)
            text += segment(i).join(u',') + u"\r\n"_s;
        write(u"line.csv"_s, text.toUtf8());
        return folder().filePath(u"line.csv"_s);
    }();
    return path;
}

QString columnLetters(int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

// A workbook of one sheet whose rows are these cell texts: numbers as numbers, the other
// texts as shared strings (as spreadsheet programs save them).
QByteArray workbookOf(const std::vector<QStringList> &rows)
{
    QStringList strings;
    QHash<QString, int> index;
    QString sheet;
    for (size_t r = 0; r < rows.size(); ++r) {
        sheet += u"<row r=\"%1\">"_s.arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString &t = rows[r][c];
            if (t.isEmpty())
                continue;
            const QString ref = columnLetters(c) + QString::number(r + 1);
            bool number = false;
            t.toDouble(&number);
            if (number) {
                sheet += u"<c r=\"%1\"><v>%2</v></c>"_s.arg(ref, t);
            } else {
                if (!index.contains(t)) {
                    index.insert(t, int(strings.size()));
                    strings << t;
                }
                sheet += u"<c r=\"%1\" t=\"s\"><v>%2</v></c>"_s.arg(ref).arg(index.value(t));
            }
        }
        sheet += u"</row>"_s;
    }
    QString sst;
    for (const QString &s : strings)
        sst += u"<si><t>"_s + s.toHtmlEscaped() + u"</t></si>"_s;
    const QString ns = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s;
    const QString rel = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;
    return PackZip(
        {
            {u"xl/workbook.xml"_s,
             u"<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets><sheet name=\"线\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
             "</workbook>"_s.arg(ns, rel)
                 .toUtf8()},
            {u"xl/_rels/workbook.xml.rels"_s,
             u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"_s
                 .arg(rel)
                 .toUtf8()},
            {u"xl/worksheets/sheet1.xml"_s,
             u"<worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>"_s.arg(ns, sheet).toUtf8()},
            {u"xl/sharedStrings.xml"_s, u"<sst xmlns=\"%1\">%2</sst>"_s.arg(ns, sst).toUtf8()},
        },
        6);
}

QString xlsxPath()
{
    static const QString path = [] {
        std::vector<QStringList> rows{Headings};
        for (int i = 0; i < Segments; ++i)
            rows.push_back(segment(i));
        write(u"line.xlsx"_s, workbookOf(rows));
        return folder().filePath(u"line.xlsx"_s);
    }();
    return path;
}

// Peak resident memory of the process since the last reset, in MB (0 where unknown). The
// memory that making the file took is given back first, so that it does not count.
void resetPeak()
{
    malloc_trim(0);
    std::ofstream(("/proc/self/clear_refs")) << "5";
}
double peakMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

void importFile(benchmark::State &state, const QString &path, bool mustRead)
{
    resetPeak();
    for (auto _ : state) {
        const NetworkImport imported = ReadNetworkImportFile(path);
        if (mustRead && !imported.error.isEmpty())
            state.SkipWithError(imported.error.toStdString().c_str());
        benchmark::DoNotOptimize(imported.rows.data());
    }
    state.counters["peak_MB"] = peakMb();
}

void Csv10000(benchmark::State &state)
{
    importFile(state, csvPath(), true);
}
BENCHMARK(Csv10000)->Unit(benchmark::kMillisecond);

void Xlsx10000(benchmark::State &state)
{
    importFile(state, xlsxPath(), true);
}
BENCHMARK(Xlsx10000)->Unit(benchmark::kMillisecond);

// One number in column IV on each of 100 000 rows: 100 000 cells, not 25.6 million.
void XlsxLastColumnEachRow(benchmark::State &state)
{
    static const QString path = [] {
        std::vector<QStringList> rows(MaxSheetRows);
        for (QStringList &r : rows) {
            r = QStringList(MaxSheetColumns);
            r.back() = u"1"_s;
        }
        write(u"far.xlsx"_s, workbookOf(rows));
        return folder().filePath(u"far.xlsx"_s);
    }();
    importFile(state, path, false);
}
BENCHMARK(XlsxLastColumnEachRow)->Unit(benchmark::kMillisecond);

// 60 MB of line breaks: 100 000 blank rows kept, the rest passed over.
void CsvBlankLines(benchmark::State &state)
{
    static const QString path = [] {
        write(u"blank.csv"_s, QByteArray(60 * 1024 * 1024, '\n'));
        return folder().filePath(u"blank.csv"_s);
    }();
    importFile(state, path, false);
}
BENCHMARK(CsvBlankLines)->Unit(benchmark::kMillisecond);

// 100 000 rows of 19 two-letter cells (1.9 million, within the limit of cells; 5.7 MB) and no
// heading row: every cell is looked up as a heading.
void CsvNoHeadingRow(benchmark::State &state)
{
    static const QString path = [] {
        QByteArray line;
        for (int c = 0; c < 19; ++c)
            line += c ? ",ab" : "ab";
        line += "\n";
        write(u"wide.csv"_s, line.repeated(MaxSheetRows));
        return folder().filePath(u"wide.csv"_s);
    }();
    importFile(state, path, false);
}
BENCHMARK(CsvNoHeadingRow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
