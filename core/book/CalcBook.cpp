#include "book/CalcBook.h"

#include "book/CalcBookPdf.h"
#include "book/CalcBookProfileSheet.h"
#include "common/Error.h"
#include "common/FileWrite.h"
#include "common/LeftoverFiles.h"
#include "common/NumberText.h"
#include "common/UserInterface.h"
#include "common/Zip.h"
#include "documents/PdfPages.h"
#include "network/NetworkTable.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// The template's parts are carried as resources under this folder, one file per part.
const QString kTemplateRoot = u":/calcbook"_s;

const QString kEmptyTableMessage = u"没有计算结果可以输出！"_s;
const QString kCannotReplaceMessage = u"创建文件不成功，请确定文件是否被占用！"_s;

// The sheet rows of the title block and the headings; data row r is sheet row r + 13.
constexpr int kHeadingRows = 13;
// Fixed shared strings; data row r owns the strings 3r + 28, 3r + 29, 3r + 30.
constexpr int kFixedStrings = 31;
constexpr int kColumns = 20;

// ---- XML text -------------------------------------------------------------------------

void AppendUtf8(QByteArray &out, char32_t u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

bool IsHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// A cell text as XML character data: & < > " ' as entity references, a carriage return as
// a character reference (a parser would turn a bare one into a line feed), and the
// characters XML 1.0 cannot carry at all (control characters, lone surrogates, U+FFFE and
// U+FFFF) left out. Spreadsheet applications read "_xHHHH_" in a string as the escaped
// character U+HHHH, so an underscore that begins such a sequence is itself escaped
// ("_x005F_") and the text reads back as typed.
void AppendXmlText(QByteArray &out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        const char16_t u = ch.unicode();
        if (ch.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                AppendUtf8(out, QChar::surrogateToUcs4(ch, text[i + 1]));
                ++i;
            }
            continue;
        }
        if (ch.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        switch (u) {
        case u'&':
            out += "&amp;";
            continue;
        case u'<':
            out += "&lt;";
            continue;
        case u'>':
            out += "&gt;";
            continue;
        case u'"':
            out += "&quot;";
            continue;
        case u'\'':
            out += "&apos;";
            continue;
        case u'\r':
            out += "&#13;";
            continue;
        case u'\t':
        case u'\n':
            out += char(u);
            continue;
        case u'_':
            if (i + 6 < n && text[i + 1] == u'x' && IsHex(text[i + 2]) && IsHex(text[i + 3]) && IsHex(text[i + 4])
                && IsHex(text[i + 5]) && text[i + 6] == u'_') {
                out += "_x005F_";
                continue;
            }
            break;
        default:
            if (u < 0x20)
                continue;
        }
        AppendUtf8(out, u);
    }
}

QByteArray XmlText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    AppendXmlText(out, text);
    return out;
}

// A number cell takes the text as its value only when the whole text is a number; the
// value is written in the plain form every spreadsheet reads.
QByteArray NumberValueText(const QString &text)
{
    const std::optional<double> value = ParseDecimal(text);
    if (!value)
        return {};
    const QString trimmed = text.trimmed();
    static const auto isPlain = [](const QString &t) {
        qsizetype i = t.startsWith(u'-') ? 1 : 0;
        qsizetype digits = 0, point = -1;
        for (; i < t.size(); ++i) {
            const char16_t u = t[i].unicode();
            if (u >= '0' && u <= '9')
                ++digits;
            else if (u == '.' && point < 0)
                point = i;
            else
                return false;
        }
        return digits > 0 && point != 0 && point != t.size() - 1 && !(t.startsWith(u'-') && point == 1);
    };
    if (isPlain(trimmed))
        return trimmed.toLatin1();
    return GeneralNumberText(*value).toLatin1();
}

// ---- template -------------------------------------------------------------------------

// One piece of a compiled row fragment.
struct Piece {
    enum Kind {
        Literal,     // bytes copied as they are
        RowNumber,   // the sheet row number r + 13
        StringIndex, // the shared-string index 3r + arg
        ColumnText,  // table column arg as XML text
        ColumnCell,  // table column arg as the content of a cell: number or text
        RowHeight,   // the row's own height, when a text of the row needs more than one line
    };
    Kind kind;
    QByteArray literal;
    int arg = 0;
};

struct Template {
    std::map<QString, QByteArray> parts;             // the parts written as they are, by package path
    QByteArray workbook;                             // with the last-row marker
    QByteArray sharedStringsHead, sharedStringsTail; // around the row marker
    QByteArray sheetHead, sheetTail;
    QByteArray checkSheetHead, checkSheetTail; // 设计校核, around its row marker
    std::vector<Piece> rowString, rowSheet;
    std::array<double, kColumns> columnWidths{}; // A to T, in the sheet's width units
};

const QByteArray kLastRowMarker = "<!--末行号-->";

QByteArray ReadResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(u"计算书模板缺少部件 %1。"_s.arg(path.mid(kTemplateRoot.size() + 1)));
    return f.readAll();
}

std::pair<QByteArray, QByteArray> SplitAtMarker(const QByteArray &text, const QByteArray &marker, const QString &part)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0 || text.indexOf(marker, at + 1) >= 0)
        throw Error(u"计算书模板的部件 %1 损坏。"_s.arg(part));
    return {text.left(at), text.mid(at + marker.size())};
}

std::vector<Piece> CompileFragment(const QByteArray &text, const QString &part)
{
    const auto broken = [&part] { return Error(u"计算书模板的部件 %1 损坏。"_s.arg(part)); };
    std::vector<Piece> pieces;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf("<!--", pos);
        const QByteArray literal = text.mid(pos, open < 0 ? -1 : open - pos);
        if (!literal.isEmpty())
            pieces.push_back({Piece::Literal, literal, 0});
        if (open < 0)
            break;
        const qsizetype close = text.indexOf("-->", open + 4);
        if (close < 0)
            throw broken();
        const QString name = QString::fromUtf8(text.mid(open + 4, close - open - 4));
        pos = close + 3;
        bool isNumber = false;
        const int number = name.toInt(&isNumber);
        if (name == u"id13+1"_s) {
            pieces.push_back({Piece::RowNumber, {}, 0});
        } else if (name == u"行高"_s) {
            pieces.push_back({Piece::RowHeight, {}, 0});
        } else if (const QString prefix = u"字符串编号30+"_s; name.startsWith(prefix)) {
            const int k = name.mid(prefix.size()).toInt();
            if (k < 1 || k > 3)
                throw broken();
            pieces.push_back({Piece::StringIndex, {}, 27 + k});
        } else if (name == u"编号"_s || name == u"管材"_s || name == u"管径"_s) {
            pieces.push_back({Piece::ColumnText, {}, name == u"编号"_s ? 0 : name == u"管材"_s ? 13 : 14});
        } else if (isNumber && ((number >= 2 && number <= kColumns) || number == ColCheck + 1)) {
            // "<v><!--c+1--></v>": the marker, the value element around it and the end of
            // the cell's start tag become one piece, so that a text can become a text cell.
            const QByteArray before = "><v>", after = "</v>";
            if (pieces.empty() || pieces.back().kind != Piece::Literal || !pieces.back().literal.endsWith(before)
                || text.mid(pos, after.size()) != after)
                throw broken();
            pieces.back().literal.chop(before.size());
            pos += after.size();
            pieces.push_back({Piece::ColumnCell, {}, number - 1});
        } else {
            throw broken();
        }
    }
    return pieces;
}

// The widths of columns A to T as the sheet's <col> elements give them, else its default.
std::array<double, kColumns> ColumnWidths(const QByteArray &sheetHead)
{
    const QString head = QString::fromUtf8(sheetHead);
    const QRegularExpressionMatch byDefault = QRegularExpression(uR"re(defaultColWidth="([0-9.]+)")re"_s).match(head);
    std::array<double, kColumns> widths;
    widths.fill(byDefault.hasMatch() ? byDefault.captured(1).toDouble() : 8.43);
    QRegularExpressionMatchIterator it
        = QRegularExpression(uR"re(<col min="(\d+)" max="(\d+)" width="([0-9.]+)")re"_s).globalMatch(head);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        for (int c = std::max(1, m.captured(1).toInt()); c <= std::min(kColumns, m.captured(2).toInt()); ++c)
            widths[size_t(c - 1)] = m.captured(3).toDouble();
    }
    return widths;
}

// The lines a cell text takes in a column of the given width, wrapped as a spreadsheet
// wraps it. Widths count the digit width of the sheet's default font (宋体 11 pt, 7 pixels);
// the data cells use 宋体 9 pt, in which a half-width character takes 9/11 of that and a
// CJK or full-width character twice as much, and a cell keeps 5 pixels for its padding.
int WrappedLines(QStringView text, double width)
{
    const int perLine = std::max(2, int((width - 5.0 / 7.0) * 11.0 / 9.0));
    int lines = 1, used = 0;
    for (const QChar c : text) {
        if (c == u'\n') {
            ++lines;
            used = 0;
            continue;
        }
        const int w = c.unicode() >= 0x1100 ? 2 : 1;
        if (used + w > perLine) {
            ++lines;
            used = 0;
        }
        used += w;
    }
    return lines;
}

// Data rows are 14.25 pt high (the sheet's default row); each further line of 宋体 9 pt
// adds 12 pt. Spreadsheets do not all fit a row to its wrapped text when they open a
// file, so a row that needs more lines says how high it is.
constexpr double kDataRowHeight = 14.25;
constexpr double kDataLineHeight = 12.0;

Template LoadTemplate()
{
    Template t;
    QDirIterator it(kTemplateRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        t.parts[path.mid(kTemplateRoot.size() + 1)] = ReadResource(path);
    }
    const auto take = [&t](const QString &name) {
        const auto found = t.parts.find(name);
        if (found == t.parts.end())
            throw Error(u"计算书模板缺少部件 %1。"_s.arg(name));
        QByteArray text = found->second;
        t.parts.erase(found);
        return text;
    };
    t.workbook = take(u"xl/workbook.xml"_s);
    std::tie(t.sharedStringsHead, t.sharedStringsTail)
        = SplitAtMarker(take(u"xl/sharedStrings.xml"_s), "<!--Row_sharedStrings-->", u"xl/sharedStrings.xml"_s);
    std::tie(t.sheetHead, t.sheetTail)
        = SplitAtMarker(take(u"xl/worksheets/sheet1.xml"_s), "<!--Row_sheet1-->", u"xl/worksheets/sheet1.xml"_s);
    std::tie(t.checkSheetHead, t.checkSheetTail)
        = SplitAtMarker(take(u"xl/worksheets/sheet2.xml"_s), "<!--校核行-->", u"xl/worksheets/sheet2.xml"_s);
    t.rowString = CompileFragment(take(u"xl/Row_sharedStrings.xml"_s), u"xl/Row_sharedStrings.xml"_s);
    t.rowSheet = CompileFragment(take(u"xl/worksheets/Row_sheet1.xml"_s), u"xl/worksheets/Row_sheet1.xml"_s);
    t.columnWidths = ColumnWidths(t.sheetHead);
    return t;
}

const Template &CalcBookTemplate()
{
    // The template never changes while the program runs: read and compiled once.
    static const Template t = LoadTemplate();
    return t;
}

void AppendRow(QByteArray &out, const std::vector<Piece> &pieces, const QStringList &row, int r,
               const std::array<double, kColumns> &columnWidths)
{
    const QByteArray rowNumber = QByteArray::number(r + kHeadingRows);
    for (const Piece &p : pieces) {
        switch (p.kind) {
        case Piece::Literal:
            out += p.literal;
            break;
        case Piece::RowNumber:
            out += rowNumber;
            break;
        case Piece::RowHeight: {
            // Numbers do not wrap; every other text may.
            int lines = 1;
            for (qsizetype c = 0; c < std::min<qsizetype>(row.size(), kColumns); ++c)
                if (NumberValueText(row[c]).isEmpty())
                    lines = std::max(lines, WrappedLines(row[c], columnWidths[size_t(c)]));
            if (lines > 1) {
                out += R"( ht=")";
                out += QByteArray::number(kDataRowHeight + (lines - 1) * kDataLineHeight);
                out += R"(" customHeight="1")";
            }
            break;
        }
        case Piece::StringIndex:
            out += QByteArray::number(3 * r + p.arg);
            break;
        case Piece::ColumnText:
            if (p.arg < row.size())
                AppendXmlText(out, row[p.arg]);
            break;
        case Piece::ColumnCell: {
            const QString text = p.arg < row.size() ? row[p.arg] : QString();
            const QByteArray number = NumberValueText(text);
            if (!number.isEmpty()) {
                out += "><v>";
                out += number;
                out += "</v>";
            } else if (text.trimmed().isEmpty()) {
                out += '>'; // an empty cell that keeps its borders
            } else {
                out += R"( t="inlineStr"><is><t xml:space="preserve">)";
                AppendXmlText(out, text);
                out += "</t></is>";
            }
            break;
        }
        }
    }
}

// The sheet 设计校核: its title and headings, then one row per finding from row 3 (or one
// line saying that every segment passes), every cell a text.
QByteArray CheckSheet(const Template &t, const QList<QStringList> &findings)
{
    constexpr int kFirstRow = 3;
    const int rows = std::max(1, int(findings.size()));
    QByteArray sheet = t.checkSheetHead;
    sheet.replace("<!--校核末行号-->", QByteArray::number(kFirstRow + rows - 1));
    const auto cell = [&sheet](char column, int row, int style, const QString &text) {
        sheet += "<c r=\"";
        sheet += column;
        sheet += QByteArray::number(row) + "\" s=\"" + QByteArray::number(style)
            + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        AppendXmlText(sheet, text);
        sheet += "</t></is></c>";
    };
    if (findings.isEmpty()) {
        sheet += "<row r=\"3\" spans=\"1:7\">";
        cell('A', kFirstRow, 4, u"各管段均通过校核。"_s); // left, unwrapped: it runs over the empty cells
        sheet += "</row>";
    }
    for (int i = 0; i < int(findings.size()); ++i) {
        const int row = kFirstRow + i;
        sheet += "<row r=\"" + QByteArray::number(row) + "\" spans=\"1:7\">";
        for (int c = 0; c < 7; ++c)
            cell(char('A' + c), row, c == 3 || c == 6 ? 8 : 7, findings[i].value(c));
        sheet += "</row>";
    }
    return sheet + t.checkSheetTail;
}

QByteArray Replaced(QByteArray text, const QByteArray &marker, const QByteArray &by)
{
    return text.replace(marker, by);
}

// ---- zip ------------------------------------------------------------------------------

// The parts deflated into one zip archive in memory; [Content_Types].xml first, as
// packages are usually laid out.
QByteArray PackParts(const CalcBookParts &parts)
{
    std::vector<ZipEntry> entries;
    entries.reserve(parts.size());
    for (const auto &[name, data] : parts)
        entries.push_back({name, data});
    try {
        return PackZip(entries, 6);
    } catch (const ZipError &e) {
        throw Error(u"打包计算书失败：%1"_s.arg(e.message()));
    }
}

} // namespace

bool CalcBookRowsEmpty(const QList<QStringList> &rows)
{
    return rows.isEmpty() || (rows.size() == 1 && (rows[0].isEmpty() || rows[0][0].trimmed().isEmpty()));
}

QString CalcBookProposedName(const QString &province, const QString &city)
{
    return u"%1-%2 室外详算结果.xlsx"_s.arg(province, city);
}

QString CalcBookFileFilter()
{
    return u"EXCEL表格文件（*.xlsx）|*.xlsx|PDF文件（*.pdf）|*.pdf|所有文件（*.*）|*.*"_s;
}

QString CalcBookTargetName(const QString &chosenName)
{
    const QFileInfo info(chosenName);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = chosenName.left(chosenName.size() - name.size());
    return folder + base + (HasPdfExtension(name) ? u".pdf"_s : u".xlsx"_s);
}

namespace {

// "A" … "Z", "AA" …: the letters of sheet column c (1-based).
QByteArray ColumnLetters(int c)
{
    QByteArray letters;
    for (; c > 0; c = (c - 1) / 26)
        letters.prepend(char('A' + (c - 1) % 26));
    return letters;
}

// A cell of an extra column: a number cell in the 3-decimal style when the text is a
// number, else a centred text (a manhole id, a drop marked 跌水井); empty when blank.
QByteArray ExtraCell(const QByteArray &ref, const QString &text, bool heading)
{
    const QByteArray start = "<c r=\"" + ref + "\" s=\"";
    if (heading)
        return start + "6\" t=\"inlineStr\"><is><t>" + XmlText(text) + "</t></is></c>";
    if (text.trimmed().isEmpty())
        return start + "11\"/>";
    if (const auto v = ParseDecimal(text); v && std::isfinite(*v))
        return start + "11\"><v>" + XmlText(text.trimmed()) + "</v></c>";
    return start + "7\" t=\"inlineStr\"><is><t>" + XmlText(text) + "</t></is></c>";
}

// 管材 of the title block: the materials (and ditch descriptors) of the segments in the order
// of first use, joined by "、"; the default material when no row names one.
QString MaterialsOf(const CalcBookData &data)
{
    QStringList materials;
    for (const QStringList &row : data.rows) {
        const QString material = row.value(ColMaterial).trimmed();
        if (!material.isEmpty() && !materials.contains(material))
            materials << material;
    }
    return materials.isEmpty() ? data.defaultMaterial : materials.join(u'、');
}

// A name of the signature line on its underline: the name with a blank either side, at
// least as long as the blank line for a name to be written by hand.
QString UnderlinedField(const QString &name, int blanks)
{
    const QString text = name.trimmed().isEmpty() ? QString() : u"  "_s + name.trimmed() + u"  "_s;
    return text.size() >= blanks ? text : text + QString(blanks - text.size(), u' ');
}

QString SignatureBlank(const QString &name)
{
    return UnderlinedField(name, 14);
}

QString ProjectBlank(const QString &name)
{
    return UnderlinedField(name, 48);
}

// The width of an extra column, in the sheet's width units: a manhole id, an elevation or a
// depth needs few digits, and its two-line heading wraps in the headings row. The drop has room
// for "1.340 跌水井" on one line. Narrow enough that the widest book (manholes and elevations, nine
// columns) prints its 9 pt cells at 7 pt or more on A3 (A to U and these nine: 259 units,
// 1 356 pt, on 1 155 pt of paper: 7.7 pt).
double ExtraColumnWidth(int cell)
{
    switch (cell) {
    case ColStartManhole:
    case ColEndManhole:
        return 6.5;
    case ColDepthStart:
    case ColDepthEnd:
        return 6;
    case ColDrop:
        return 11;
    default:
        return 7.5; // ground and invert elevations
    }
}

// Puts the extra columns of the data into the sheet as the template gave it for A to U (the
// table's 20 columns and 校核): their headings after U13, a cell after U of every data row,
// their widths, and the sheet's dimension, row spans and print area over them. The sheet is
// copied once, each row's cells put in on the way: a long line costs time in proportion to
// its rows.
void AddExtraColumns(QByteArray &sheet, QByteArray &workbook, const CalcBookData &data)
{
    const auto &extra = data.extraColumns;
    constexpr int kSheetColumns = kColumns + 1; // A to U
    const int last = kSheetColumns + int(extra.size());
    const QByteArray lastLetters = ColumnLetters(last);
    std::vector<QByteArray> letters;
    for (size_t k = 0; k < extra.size(); ++k)
        letters.push_back(ColumnLetters(kSheetColumns + 1 + int(k)));
    QByteArray out;
    out.reserve(sheet.size() + qsizetype(data.rows.size() + 1) * qsizetype(extra.size()) * 48 + 1024);
    // The rows stand in order: each search goes on from the row before. The title block's
    // rows reach over the extra columns too, each cell in the style of its row's U.
    qsizetype from = 0;
    for (int row = 1; row <= kHeadingRows + int(data.rows.size()); ++row) {
        const int r = row - kHeadingRows;
        const QByteArray sheetRow = QByteArray::number(row);
        const qsizetype at = sheet.indexOf(QByteArray("<row r=\"" + sheetRow + "\""), from);
        const qsizetype end = at < 0 ? -1 : sheet.indexOf("</row>", at);
        if (end < 0)
            continue;
        QByteArray titleStyle;
        if (r < 0) {
            const QByteArray u = "<c r=\"U" + sheetRow + "\" s=\"";
            const qsizetype style = sheet.indexOf(u, at);
            if (style < 0 || style > end)
                continue;
            titleStyle = sheet.mid(style + u.size(), sheet.indexOf('"', style + u.size()) - style - u.size());
        }
        out.append(sheet.constData() + from, end - from);
        from = end;
        for (size_t k = 0; k < extra.size(); ++k) {
            const QByteArray ref = letters[k] + sheetRow;
            out += r < 0 ? "<c r=\"" + ref + "\" s=\"" + titleStyle + "\"/>"
                : r == 0 ? ExtraCell(ref, extra[k].heading, true)
                         : ExtraCell(ref, data.rows[r - 1].value(extra[k].cell), false);
        }
    }
    out.append(sheet.constData() + from, sheet.size() - from);
    sheet = std::move(out);
    for (int row = 1; row < kHeadingRows; ++row) {
        const QByteArray n = QByteArray::number(row);
        sheet.replace(QByteArray("<mergeCell ref=\"A" + n + ":U" + n + "\"/>"),
                      QByteArray("<mergeCell ref=\"A" + n + ":" + lastLetters + n + "\"/>"));
    }
    sheet.replace("spans=\"1:21\"", QByteArray("spans=\"1:" + QByteArray::number(last) + "\""));
    sheet.replace("<dimension ref=\"A1:U", QByteArray("<dimension ref=\"A1:" + lastLetters));
    // The template sizes V for a table without extra columns; they get widths of their own.
    QByteArray cols;
    for (size_t k = 0; k < extra.size(); ++k) {
        const QByteArray column = QByteArray::number(kSheetColumns + 1 + int(k));
        cols += "<col min=\"" + column + "\" max=\"" + column + "\" width=\""
            + QByteArray::number(ExtraColumnWidth(extra[k].cell)) + "\" customWidth=\"1\"/>";
    }
    sheet.replace(QByteArray(R"(<col min="22" max="22" width="10.5" customWidth="1"/>)"), cols);
    workbook.replace("Sheet1!$A$1:$U$", QByteArray("Sheet1!$A$1:$" + lastLetters + "$"));
}

} // namespace

CalcBookParts BuildCalcBookParts(const CalcBookData &data)
{
    const Template &t = CalcBookTemplate();
    const int n = int(data.rows.size());
    const QByteArray lastRow = QByteArray::number(kHeadingRows + n);
    // A book with columns after U is printed on A3, so that its cells stay readable.
    const bool wide = !data.extraColumns.empty();
    const std::array<double, kColumns> &widths = t.columnWidths;

    // Title block: every text from outside is escaped as it goes in.
    QByteArray head = t.sharedStringsHead;
    head.replace("<!--字符串数量31+3-->", QByteArray::number(3 * n + kFixedStrings));
    head.replace("<!--重现期-->", XmlText(data.returnPeriods));
    head.replace("<!--暴雨强度公式-->", XmlText(data.formulaText));
    head.replace("<!--地区-->", XmlText(u"%1-%2   "_s.arg(data.province, data.city)));
    head.replace("<!--管材-->", XmlText(MaterialsOf(data)));
    head.replace("<!--管道连接方式-->", XmlText(data.connection));
    head.replace("<!--设计-->", XmlText(SignatureBlank(data.designer)));
    head.replace("<!--校对-->", XmlText(SignatureBlank(data.checker)));
    head.replace("<!--审核-->", XmlText(SignatureBlank(data.reviewer)));

    // The data rows in one pass each, straight into the part's buffer.
    QByteArray strings;
    strings.reserve(head.size() + t.sharedStringsTail.size() + qsizetype(n) * 256);
    strings += head;
    for (int r = 1; r <= n; ++r)
        AppendRow(strings, t.rowString, data.rows[r - 1], r, widths);
    strings += t.sharedStringsTail;

    QByteArray sheetHead = Replaced(t.sheetHead, kLastRowMarker, lastRow);
    sheetHead.replace("<!--工程名称-->", XmlText(ProjectBlank(data.project)));
    QByteArray sheet;
    sheet.reserve(sheetHead.size() + t.sheetTail.size() + qsizetype(n) * 1600);
    sheet += sheetHead;
    for (int r = 1; r <= n; ++r)
        AppendRow(sheet, t.rowSheet, data.rows[r - 1], r, widths);
    sheet += wide ? Replaced(t.sheetTail, R"(<pageSetup paperSize="9")", R"(<pageSetup paperSize="8")") : t.sheetTail;
    QByteArray workbook
        = Replaced(Replaced(t.workbook, kLastRowMarker, lastRow), "<!--表头行号-->", QByteArray::number(kHeadingRows));
    if (wide)
        AddExtraColumns(sheet, workbook, data);

    CalcBookParts parts;
    parts.reserve(t.parts.size() + 3);
    const QString contentTypes = u"[Content_Types].xml"_s;
    if (const auto found = t.parts.find(contentTypes); found != t.parts.end())
        parts.emplace_back(found->first, found->second);
    parts.emplace_back(u"xl/workbook.xml"_s, workbook);
    parts.emplace_back(u"xl/sharedStrings.xml"_s, strings);
    parts.emplace_back(u"xl/worksheets/sheet1.xml"_s, sheet);
    parts.emplace_back(u"xl/worksheets/sheet2.xml"_s, CheckSheet(t, data.findings));
    for (const auto &[name, bytes] : t.parts)
        if (name != contentTypes)
            parts.emplace_back(name, bytes);
    if (!data.profile.png.isEmpty())
        AddProfileSheet(parts, data.profile);
    return parts;
}

QByteArray BuildCalcBook(const CalcBookData &data)
{
    return PackParts(BuildCalcBookParts(data));
}

namespace {

// The private folder that holds the old book's second name while the new book takes the
// book's name. It lies beside the book, on the same file system, and its name does not
// carry the book's name, so that the trash entry can be pointed back at the book.
// A kill can leave it behind: the next write into the folder removes it (RemoveLeftoversIn).
const QString kKeepFolderPrefix = BookKeepFolderPrefix();

// A second name for the old book: a hard link where the file system has them (nothing is
// copied), else a complete copy.
bool HardLink(const QString &existing, const QString &newName)
{
#ifdef Q_OS_WIN
    return ::CreateHardLinkW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(newName).utf16()),
                             reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(existing).utf16()), nullptr)
        != 0;
#else
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0;
#endif
}

bool KeepOldBook(const QString &book, const QString &second)
{
    return HardLink(book, second) || QFile::copy(book, second);
}

// The trash records where a file came from ("Path=" of its .trashinfo, percent-encoded);
// the old book came from the private folder, but restoring it must put it back at the
// book's own place. A trash entry that cannot be rewritten keeps the folder's path.
void PointTrashEntryAtBook(const QString &pathInTrash, const QString &keepFolderName)
{
    const QFileInfo entry(pathInTrash);
    const QString infoPath = entry.dir().absoluteFilePath(u"../info/"_s + entry.fileName() + u".trashinfo"_s);
    QFile in(infoPath);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QByteArray info = in.readAll();
    in.close();
    // Path is absolute, or relative to the top of the file system of a trash found there:
    // the folder is the last but one step either way.
    const qsizetype start = info.indexOf("\nPath=") + 6;
    const qsizetype end = start < 6 ? -1 : info.indexOf('\n', start);
    if (end < 0)
        return;
    QList<QByteArray> steps = info.mid(start, end - start).split('/');
    if (steps.size() < 2 || steps[steps.size() - 2] != QUrl::toPercentEncoding(keepFolderName))
        return;
    steps.removeAt(steps.size() - 2);
    info.replace(start, end - start, steps.join('/'));
    QSaveFile out(infoPath);
    if (out.open(QIODevice::WriteOnly) && out.write(info) == info.size())
        out.commit();
}

// Qt looks for the home trash only inside an existing data folder (~/.local/share); without
// one it makes "files" and "info" in the current folder and moves the book there. The
// desktop's rules ask a writer to create a missing data folder, private to the user.
void MakeDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || QFileInfo::exists(data) || !QDir().mkpath(data))
        return;
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

CalcBookReplaced WriteCalcBook(const QString &target, const CalcBookData &data,
                               const std::function<void(CalcBookWriteStep)> &afterStep)
{
    const auto done = [&afterStep](CalcBookWriteStep step) {
        if (afterStep)
            afterStep(step);
    };
    const QByteArray book = HasPdfExtension(target) ? BuildCalcBookPdf(data) : BuildCalcBook(data);

    const QFileInfo info(target);
    const bool hadBook = info.exists();
    if (hadBook && !info.isFile())
        throw Error(kCannotReplaceMessage);
    SavingFile file(target); // removes what killed writes left in the folder
    if (!file.open(QIODevice::WriteOnly))
        throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(target), file.errorString()));
    if (file.write(book) != book.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(target), reason));
    }
    done(CalcBookWriteStep::NewBookWritten);

    // The old book keeps a second name until the new one has taken the book's name, and
    // goes to the trash only then: at no moment is the book's path empty. A book that
    // cannot keep a second name is replaced without going to the trash.
    std::optional<QTemporaryDir> keepFolder;
    QString kept;
    if (hadBook) {
        keepFolder.emplace(info.absolutePath() + u"/"_s + kKeepFolderPrefix + u"XXXXXX"_s);
        const QString second = keepFolder->isValid() ? keepFolder->filePath(info.fileName()) : QString();
        if (!second.isEmpty() && KeepOldBook(info.canonicalFilePath(), second)) {
            kept = second;
            done(CalcBookWriteStep::OldBookKept);
        }
    }
    if (!file.commit())
        throw Error(kCannotReplaceMessage); // the old book's second name goes with its folder
    done(CalcBookWriteStep::NewBookInPlace);
    if (!hadBook)
        return CalcBookReplaced::Nothing;

    QString pathInTrash;
    if (!kept.isEmpty())
        MakeDataFolder();
    if (kept.isEmpty() || !QFile::moveToTrash(kept, &pathInTrash))
        return CalcBookReplaced::OldOverwritten; // the folder is removed with the second name
    PointTrashEntryAtBook(pathInTrash, QFileInfo(keepFolder->path()).fileName());
    done(CalcBookWriteStep::OldBookInTrash);
    return CalcBookReplaced::OldToTrash;
}

QString ExportCalcBook(const CalcBookData &data, UserInterface &ui,
                       const std::function<QString(const QString &, const QString &)> &askFileName)
{
    if (CalcBookRowsEmpty(data.rows)) {
        ui.showMessage(MessageKind::Information, u"提示"_s, kEmptyTableMessage);
        return {};
    }
    const QString chosen = askFileName(CalcBookProposedName(data.province, data.city), CalcBookFileFilter());
    if (chosen.isEmpty())
        return {};
    const QString target = CalcBookTargetName(chosen);
    try {
        WriteCalcBook(target, data);
    } catch (const Error &e) {
        if (e.message() == kCannotReplaceMessage)
            ui.showMessage(MessageKind::Error, u"错误"_s, e.message());
        else
            ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return {};
    }
    return target;
}

bool OpenCalcBook(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace pluvenor
