#include "import/TableImport.h"

#include "book/CalcBook.h"
#include "checks/DesignChecks.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "common/UserFileRead.h"
#include "engine/TAllData.h"
#include "import/CsvReader.h"
#include "import/XlsxReader.h"
#include "network/NetworkFile.h"
#include "network/NetworkRowForm.h"
#include "network/NetworkTopology.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cmath>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// A unit a heading may end in, and the factor to the table's unit.
struct Unit {
    const char16_t *text;
    double scale;
};

enum class Kind {
    Ignored,  // not read
    Segment,  // the segment id: kept; an empty cell is numbered as the row dialog does
    Number,   // an input number in FormatFixed `decimals`
    Material, // a pipe material name or a ditch descriptor
    Diameter, // a pipe's diameter text, or a ditch's bottom width (m)
    Manhole,  // a manhole id (IsManholeId)
    Level,    // an elevation (m), also below the datum, FormatElevation
    Choice,   // one of choices(), or empty
    Depth,    // a ditch's total depth (m), positive, FormatElevation
};

struct ImportColumn {
    int column;
    Kind kind;
    std::vector<const char16_t *> names; // normalised (see normalised()), without unit
    std::vector<Unit> units;             // the first is the table's; no unit means it
    int decimals = 0;
    bool zeroAllowed = true;
    bool required = true;   // the heading must be there and no cell of it empty
    QString emptyText = {}; // an optional column's text for an empty cell
    // Only a ditch has it: a pipe row leaves the cell empty, as the row dialog does.
    bool ditchOnly = false;
    const QStringList &(*choices)() = nullptr;
};

// The columns the import reads, with the names a heading may give them.
const std::vector<ImportColumn> &importColumns()
{
    static const std::vector<ImportColumn> columns = {
        {ColSegment, Kind::Segment, {u"管段编号", u"设计管段编号", u"编号"}, {}, 0, true, false},
        {ColLength,
         Kind::Number,
         {u"管段长度", u"管道长度", u"管长l", u"管长", u"长度"},
         {{u"m", 1}, {u"米", 1}, {u"km", 1000}, {u"千米", 1000}, {u"公里", 1000}},
         2},
        {ColArea,
         Kind::Number,
         {u"本段面积", u"本段汇水面积", u"汇水面积", u"面积"},
         {{u"ha", 1}, {u"公顷", 1}, {u"m2", 1e-4}, {u"平方米", 1e-4}},
         4},
        {ColRepeatYear, Kind::Number, {u"重现期", u"重现期p"}, {{u"y", 1}, {u"年", 1}, {u"a", 1}}, 1, false},
        {ColRunoff, Kind::Number, {u"径流系数", u"径流系数ψ", u"综合径流系数", u"综合径流系数ψ"}, {}, 3},
        {ColExtraFlow,
         Kind::Number,
         {u"附加流量"},
         {{u"l/s", 1}, {u"升/秒", 1}, {u"升·秒", 1}},
         2,
         true,
         false,
         u"0.00"_s},
        {ColMaterial, Kind::Material, {u"管(沟)材质", u"管道材质", u"材质", u"管材"}, {}},
        {ColDiameter,
         Kind::Diameter,
         {u"管径|沟底宽", u"设计管径(沟宽m)", u"设计管径", u"管径"},
         {{u"m", 1}},
         0,
         true,
         false},
        // Slopes to 0.01‰, as typed (FormatSlope).
        {ColSlope, Kind::Number, {u"坡度", u"管道坡度", u"管道坡度i"}, {{u"‰", 1}}, 2, false, false},
        // The branched line's manholes and ground, and the design inputs of the checks.
        {ColStartManhole, Kind::Manhole, {u"起点井号"}, {}, 0, true, false},
        {ColEndManhole, Kind::Manhole, {u"终点井号"}, {}, 0, true, false},
        {ColGroundStart, Kind::Level, {u"起点地面标高"}, {{u"m", 1}, {u"米", 1}}, 3, true, false},
        {ColGroundEnd, Kind::Level, {u"终点地面标高"}, {{u"m", 1}, {u"米", 1}}, 3, true, false},
        {ColGivenInvertStart, Kind::Level, {u"给定起点管内底标高"}, {{u"m", 1}, {u"米", 1}}, 3, true, false},
        {ColSegmentKind, Kind::Choice, {u"管段类型"}, {}, 0, true, false, {}, false, SegmentKindItems},
        {ColRoadKind, Kind::Choice, {u"道路类型"}, {}, 0, true, false, {}, false, RoadKindItems},
        {ColDitchLining, Kind::Choice, {u"明沟衬砌"}, {}, 0, true, false, {}, true, DitchLiningItems},
        {ColDitchTotalDepth, Kind::Depth, {u"明沟总深"}, {{u"m", 1}, {u"米", 1}}, 3, false, false, {}, true},
    };
    return columns;
}

// A heading as it is compared: no blanks or line breaks, ASCII brackets and bar, lower case,
// "m²" as "m2".
QString normalised(const QString &heading)
{
    QString h;
    for (const QChar c : heading) {
        if (c.isSpace())
            continue;
        switch (c.unicode()) {
        case u'（':
            h += u'(';
            break;
        case u'）':
            h += u')';
            break;
        case u'｜':
            h += u'|';
            break;
        case u'²':
            h += u'2';
            break;
        case u'㎡':
            h += u"m2"_s;
            break;
        default:
            h += c.toLower();
        }
    }
    return h;
}

// The heading as the messages name it: on one line.
QString shownHeading(const QString &heading)
{
    QString h = heading;
    h.remove(u'\r').remove(u'\n');
    return h.trimmed();
}

struct Match {
    const ImportColumn *column = nullptr;
    double scale = 1;
};

// The calculation book's column captions (row 13 of the book, the last row of a book
// without segments), normalised; entry k is the caption of table column k. Only the table's
// own 20 columns: the book's 校核 column after them is a result, not an input.
const QStringList &bookCaptions()
{
    static const QStringList captions = [] {
        QStringList list;
        try {
            const SheetRows rows = ReadXlsxFirstSheet(BuildCalcBook(CalcBookData{}));
            if (!rows.empty())
                for (int c = 0; c < NetworkBaseColumnCount; ++c)
                    list << normalised(rows.back().text(c));
        } catch (const Error &) {
            // Without the template no book was ever written here: nothing to recognise.
        }
        return list;
    }();
    return captions;
}

// Every heading the import knows, normalised, with its column and the factor of its unit,
// gathered once: looking for the heading row costs one lookup per cell, however many cells
// a file has. The book's own captions and the data file's headings come before the names
// with units (their units are the table's); among names the first column that gives one
// keeps it, and a bare name comes before the same text read as name and unit.
const QHash<QString, Match> &knownHeadings()
{
    static const QHash<QString, Match> headings = [] {
        QHash<QString, Match> map;
        const auto &columns = importColumns();
        const auto byIndex = [&](int column) -> const ImportColumn * {
            for (const ImportColumn &c : columns)
                if (c.column == column)
                    return &c;
            return nullptr;
        };
        const auto add = [&](const QString &key, Match m) {
            if (!map.contains(key))
                map.insert(key, m);
        };
        for (const ImportColumn &c : columns) {
            for (const char16_t *n : c.names)
                add(QString::fromUtf16(n), {&c, 1});
            for (const Unit &u : c.units) {
                const QString unit = QString::fromUtf16(u.text);
                for (const char16_t *n : c.names)
                    for (const QString &suffix : QStringList{u'(' + unit + u')', unit})
                        add(QString::fromUtf16(n) + suffix, {&c, u.scale});
            }
        }
        // Lower priority first: the first of equal headings is inserted last.
        for (int i = NetworkColumnCount - 1; i >= 0; --i)
            if (const ImportColumn *c = byIndex(i))
                map.insert(normalised(NetworkHeadings()[i]), {c, 1});
        const QStringList &captions = bookCaptions();
        for (qsizetype i = captions.size() - 1; i >= 0; --i)
            if (!captions[i].isEmpty() && captions.indexOf(captions[i]) == i)
                if (const ImportColumn *c = byIndex(int(i)))
                    map.insert(captions[i], {c, 1});
        return map;
    }();
    return headings;
}

Match matchHeading(const QString &heading)
{
    // No heading is this long, even written with blanks and line breaks.
    if (heading.size() > 200)
        return {};
    const QString h = normalised(heading);
    return h.isEmpty() ? Match{} : knownHeadings().value(h);
}

struct HeadingColumn {
    int sheetColumn;
    QString heading; // as shown in messages
    Match match;
};

// A ditch's descriptor from a material cell holding a ditch name, its numbers in general
// form as the row dialog normalises them; an empty text when a number is missing or wrong.
QString ditchDescriptorOf(const QString &cell, QString &problem)
{
    const QString name = DitchKindOfCell(cell) == 2 ? TrapezoidDitch : RectDitch;
    const auto number = [&](const QString &marker, const QString &what, bool zeroAllowed) -> QString {
        const QString text = TextAfterMarker(cell, marker);
        const auto v = ParseDecimal(text);
        if (text.isEmpty() || !v || !IsNetworkInputValue(*v, 0, zeroAllowed)) {
            problem = u"缺少有效的%1（%2…）"_s.arg(what, marker);
            return QString();
        }
        return GeneralNumberText(*v);
    };
    const QString n = number(u"n="_s, u"粗糙系数"_s, false);
    if (n.isEmpty())
        return QString();
    if (name != TrapezoidDitch)
        return DitchDescriptor(name, n, QString());
    const QString m = number(u"m="_s, u"边坡系数"_s, true);
    return m.isEmpty() ? QString() : DitchDescriptor(name, n, m);
}

// Column letters of a 0-based column: 0 → "A", 26 → "AA".
QString columnLetters(int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QString areaText(const MergedArea &a)
{
    return columnLetters(a.firstColumn) + QString::number(a.firstRow) + u':' + columnLetters(a.lastColumn)
        + QString::number(a.lastRow);
}

// The merged areas of a sheet by column, to tell a cell left empty by a merge from one the
// user left empty. Only the top-left cell of an area holds its text; the others are
// covered. Built per column when first asked, looked up by halving.
class MergedCells {
public:
    explicit MergedCells(const SheetRows &sheet) : m_sheet(sheet) { }

    const MergedArea *over(int column, int row) const
    {
        if (m_sheet.merged.empty())
            return nullptr;
        auto found = m_columns.find(column);
        if (found == m_columns.end())
            found = m_columns.emplace(column, spansOf(column)).first;
        const std::vector<Span> &spans = found->second;
        // The last span starting at or above the row; of the spans up to it, the one that
        // reaches furthest down covers the row if any does.
        const auto after
            = std::upper_bound(spans.begin(), spans.end(), row, [](int r, const Span &s) { return r < s.first; });
        if (after == spans.begin())
            return nullptr;
        const Span &reach = *std::prev(after);
        return reach.furthest->lastRow >= row ? reach.furthest : nullptr;
    }

private:
    struct Span {
        int first;              // the first row of the column the area covers
        const MergedArea *area; // the area, which covers the column down to its lastRow
        // Of this span and those before it, the area that reaches furthest down.
        const MergedArea *furthest = nullptr;
    };

    std::vector<Span> spansOf(int column) const
    {
        std::vector<Span> spans;
        for (const MergedArea &a : m_sheet.merged)
            if (a.firstColumn <= column && column <= a.lastColumn) {
                const int first = a.firstRow + (column == a.firstColumn ? 1 : 0);
                if (first <= a.lastRow)
                    spans.push_back({first, &a});
            }
        std::sort(spans.begin(), spans.end(), [](const Span &x, const Span &y) { return x.first < y.first; });
        const MergedArea *furthest = nullptr;
        for (Span &s : spans) {
            if (!furthest || s.area->lastRow > furthest->lastRow)
                furthest = s.area;
            s.furthest = furthest;
        }
        return spans;
    }

    const SheetRows &m_sheet;
    mutable std::map<int, std::vector<Span>> m_columns;
};

// Whether the data file of these rows stays within what its reader takes (UserFileSizeCap):
// an import the program could not open again is no import. Every character takes at least
// one byte and at most three (GBK, or UTF-8 for a text GBK cannot hold), a field at most
// three more (its quotes and comma); only between those bounds is the file made to count.
bool FitsDataFile(const std::vector<NetworkTable::Row> &rows)
{
    qint64 least = 0, most = 64 * 1024; // the title line and the headings
    for (const NetworkTable::Row &row : rows)
        for (const QString &cell : row) {
            least += cell.size();
            most += 3 * cell.size() + 3;
        }
    if (most <= UserFileSizeCap)
        return true;
    if (least > UserFileSizeCap)
        return false;
    NetworkTable table;
    table.setRows(std::vector<NetworkTable::Row>(rows));
    return WriteNetworkFileBytes(table).size() <= UserFileSizeCap;
}

} // namespace

NetworkImport ImportNetworkRows(const SheetRows &sheet)
{
    NetworkImport result;
    const auto fail = [&](const QString &message) {
        result.rows.clear();
        result.error = message;
        return result;
    };

    // The heading row: the first that names three known columns.
    size_t headingRow = sheet.size();
    std::vector<HeadingColumn> found;
    for (size_t r = 0; r < sheet.size() && headingRow == sheet.size(); ++r) {
        std::vector<HeadingColumn> matches;
        for (const SheetCell &cell : sheet[r].cells)
            if (const Match m = matchHeading(cell.text); m.column)
                matches.push_back({cell.column, shownHeading(cell.text), m});
        if (matches.size() >= 3) {
            headingRow = r;
            found = std::move(matches);
        }
    }
    if (headingRow == sheet.size())
        return fail(u"表格中找不到标题行：需要“管段长度m”“本段面积ha”“重现期Y”“径流系数”“管(沟)材质”等列的标题"_s);
    const int headingNumber = sheet[headingRow].number;
    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (found[i].match.column == found[j].match.column)
                return fail(
                    u"第%1行的标题“%2”和“%3”是同一列"_s.arg(headingNumber).arg(found[j].heading, found[i].heading));
    for (const ImportColumn &c : importColumns()) {
        const bool present
            = std::any_of(found.begin(), found.end(), [&](const HeadingColumn &h) { return h.match.column == &c; });
        if (c.required && !present)
            return fail(u"第%1行的标题中缺少“%2”列"_s.arg(headingNumber).arg(NetworkHeadings()[c.column]));
    }

    const MergedCells merges(sheet);
    // The material first: it decides what the diameter column holds.
    std::vector<const HeadingColumn *> order;
    for (const HeadingColumn &h : found)
        if (h.match.column->kind == Kind::Material)
            order.insert(order.begin(), &h);
        else
            order.push_back(&h);
    for (size_t r = headingRow + 1; r < sheet.size(); ++r) {
        const SheetRow &row = sheet[r];
        const auto cellOf = [&](const HeadingColumn &h) { return row.text(h.sheetColumn).trimmed(); };
        // A formula without its result is no blank: the row may well be a segment.
        if (std::all_of(found.begin(), found.end(), [&](const HeadingColumn &h) {
                const SheetCell *cell = row.find(h.sheetColumn);
                return !cell || (cell->text.trimmed().isEmpty() && cell->kind != SheetCellKind::FormulaNoValue);
            }))
            continue;
        NetworkTable::Row cells;
        for (const ImportColumn &c : importColumns())
            if (!c.required)
                cells[size_t(c.column)] = c.emptyText; // also where the file has no such column
        bool ditch = false;
        for (const HeadingColumn *h : order) {
            const ImportColumn &c = *h->match.column;
            const QString text = cellOf(*h);
            const auto where = u"第%1行“%2”列"_s.arg(row.number).arg(h->heading);
            if (c.kind == Kind::Ignored || (c.ditchOnly && !ditch))
                continue;
            // What the spreadsheet shows is not what its file holds: say so rather than take
            // a date's serial number for a value or call the cell empty.
            const SheetCell *cell = row.find(h->sheetColumn);
            // An id such as "1-2" that the spreadsheet took for a date holds only the date's
            // serial: the row is numbered as the row dialog numbers it.
            if (c.kind == Kind::Segment && cell && cell->kind == SheetCellKind::DateTime)
                continue;
            if (cell && cell->kind == SheetCellKind::DateTime)
                return fail(where + u"的单元格格式是日期或时间，请改为“常规”“数值”或“文本”格式后再导入！"_s);
            if (cell && cell->kind == SheetCellKind::FormulaNoValue)
                return fail(where + u"是公式，文件中没有保存它的计算结果，请在表格程序中打开并保存后再导入！"_s);
            // The texts the line's writers must carry: one rule for the import, the row
            // dialog and the data file.
            if (c.kind == Kind::Segment || c.kind == Kind::Manhole || c.kind == Kind::Material
                || c.kind == Kind::Diameter)
                if (const QString problem = UnwritableTextProblem(text, c.kind != Kind::Material); !problem.isEmpty())
                    return fail(where + problem + u"，请检查！"_s);
            if (text.isEmpty()) {
                if (const MergedArea *area = merges.over(h->sheetColumn, row.number))
                    return fail(where
                                + u"属于合并单元格%1，没有自己的值，请取消合并并逐行填写！"_s.arg(areaText(*area)));
                if (c.required)
                    return fail(where + u"是空的，请填写！"_s);
                cells[size_t(c.column)] = c.emptyText;
                continue;
            }
            switch (c.kind) {
            case Kind::Number: {
                const auto v = ParseDecimal(text);
                const double held = v ? RoundHalfUp(*v * h->match.scale, c.decimals) : 0;
                if (!v || *v < 0 || !IsNetworkInputValue(held, c.decimals, c.zeroAllowed))
                    return fail(where + u"的“%1”不是有效的数值，请检查！"_s.arg(text));
                // A segment has a length, and a slope no steeper than a sewer is laid.
                if (c.column == ColLength && held == 0)
                    return fail(where + u"的“%1”超出范围，%2，请检查！"_s.arg(text, LengthRangeText()));
                if (c.column == ColSlope) {
                    if (!IsSlopeInRange(held))
                        return fail(where + u"的“%1”超出范围，%2，请检查！"_s.arg(text, SlopeRangeText()));
                    cells[size_t(c.column)] = FormatSlope(*v * h->match.scale);
                    break;
                }
                cells[size_t(c.column)] = FormatFixed(*v * h->match.scale, c.decimals);
                break;
            }
            case Kind::Material:
                ditch = DitchKindOfCell(text) != 0;
                if (ditch) {
                    QString problem;
                    cells[size_t(c.column)] = ditchDescriptorOf(text, problem);
                    if (!problem.isEmpty())
                        return fail(where + u"的“%1”%2"_s.arg(text, problem));
                } else {
                    cells[size_t(c.column)] = text;
                }
                break;
            case Kind::Diameter:
                if (ditch) {
                    const auto v = ParseDecimal(text);
                    if (!v || !IsNetworkInputValue(*v, 0, true))
                        return fail(where + u"的“%1”不是有效的数值，请检查！"_s.arg(text));
                    cells[size_t(c.column)] = GeneralNumberText(*v);
                } else {
                    cells[size_t(c.column)] = text;
                }
                break;
            case Kind::Manhole:
                if (!IsManholeId(text))
                    return fail(where + u"的“%1”不能含有空格、逗号或引号，请检查！"_s.arg(text));
                cells[size_t(c.column)] = text;
                break;
            case Kind::Level:
            case Kind::Depth: {
                // An elevation may lie below the datum; nothing on earth lies 100 km off it.
                // The text the table will hold is what the calculation reads: 99 999.9999
                // becomes 100000.000, which it refuses, so the import does too.
                const auto v = ParseDecimal(text);
                const bool valid = v
                    && (c.kind == Kind::Level
                            ? std::abs(*v) < 1e5 && ElevationOfText(FormatElevation(*v * h->match.scale)).has_value()
                            : *v > 0 && IsNetworkInputValue(RoundHalfUp(*v, 3), 3, false));
                if (!valid)
                    return fail(where + u"的“%1”不是有效的数值，请检查！"_s.arg(text));
                cells[size_t(c.column)] = FormatElevation(*v * h->match.scale);
                break;
            }
            case Kind::Choice:
                if (!c.choices().contains(text))
                    return fail(where + u"的“%1”不是可选的值（%2）"_s.arg(text, c.choices().join(u"、"_s)));
                cells[size_t(c.column)] = text;
                break;
            case Kind::Segment:
                cells[size_t(c.column)] = text;
                break;
            case Kind::Ignored:
                break;
            }
        }
        if (ditch && cells[ColDiameter].isEmpty())
            return fail(u"第%1行是明沟，缺少沟底宽（“%2”列）"_s.arg(row.number).arg(NetworkHeadings()[ColDiameter]));
        // The file's own id stands; a row without one is numbered as the row dialog numbers it.
        if (cells[ColSegment].isEmpty())
            cells[ColSegment] = NewSegmentId(cells[ColStartManhole], cells[ColEndManhole], int(result.rows.size()) + 1);
        result.rows.push_back(std::move(cells));
    }
    if (result.rows.empty())
        return fail(u"第%1行的标题之下没有管段数据"_s.arg(headingNumber));
    // A start invert given below a junction would be ignored: refused before anything loads.
    {
        NetworkTable table;
        table.setRows(result.rows);
        if (const QString error = GivenInvertOffSourceError(table, NetworkTopologyOf(table)); !error.isEmpty())
            return fail(error.mid(QStringLiteral("出错：").size()));
    }
    if (!FitsDataFile(result.rows))
        return fail(u"表格中的数据太多：保存后的数据文件将超过%1 MB，载入数据无法再读取它，请分成几条线路导入！"_s.arg(
            UserFileSizeCap / (1024 * 1024)));
    return result;
}

NetworkImport ReadNetworkImportFile(const QString &path)
{
    NetworkImport result;
    const UserFileRead read = ReadUserFile(path);
    if (read.status != UserFileRead::Ok) {
        result.error = u"无法读取文件“%1”：%2"_s.arg(
            QDir::toNativeSeparators(path), read.status == UserFileRead::Missing ? u"文件不存在"_s : read.reason);
        return result;
    }
    try {
        // A workbook is a zip package whatever its name says.
        const SheetRows sheet
            = read.bytes.startsWith("PK\x03\x04") ? ReadXlsxFirstSheet(read.bytes) : ReadCsv(read.bytes);
        result = ImportNetworkRows(sheet);
    } catch (const Error &e) {
        result.error = e.message();
    }
    if (!result.error.isEmpty())
        result.error = u"文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), result.error);
    return result;
}

bool IsNetworkImportFileName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"csv"_s || suffix == u"xlsx"_s;
}

QString NetworkLoadFileFilter()
{
    return u"数据文件（*.txt *.csv *.xlsx）|*.txt;*.csv;*.xlsx|文本文件（*.txt）|*.txt|"
           "表格文件（*.csv *.xlsx）|*.csv;*.xlsx|  所有文件（*.*）|*.*"_s;
}

bool LoadNetworkFileOrTable(NetworkTable &table, NetworkUserInterface &ui)
{
    const QString path = AskNetworkFileToLoad(table, ui, NetworkLoadFileFilter());
    if (path.isEmpty())
        return false;
    if (IsNetworkImportFileName(path)) {
        NetworkImport imported = ReadNetworkImportFile(path);
        if (!imported.error.isEmpty()) {
            ui.showMessage(NetworkIcon::Error, u"错误"_s, u"出错："_s + imported.error);
            return false;
        }
        table.setRows(std::move(imported.rows));
        table.fileName = path; // saved as its .txt
        return true;
    }
    return LoadNetworkFileAt(table, ui, path);
}

} // namespace pluvenor
