#include "import/XlsxReader.h"

#include "common/Error.h"
#include "common/Zip.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// The limits of a worksheet (Excel 2007 and later): columns A…XFD, rows 1…1048576.
constexpr int MaxColumns = 16384;
constexpr int MaxRows = 1048576;
// No part of a sewer-line workbook comes near this; a larger one (a zip bomb) is refused
// before it fills the memory.
constexpr quint64 MaxPartBytes = quint64(64) * 1024 * 1024;

[[noreturn]] void notAWorkbook(const QString &why)
{
    throw Error(u"不是有效的Excel工作簿（.xlsx）：%1"_s.arg(why));
}

class Package {
public:
    explicit Package(const QByteArray &bytes) : m_zip(open(bytes)) { }

    // A part by its name in the package; part names compare without regard to case.
    std::optional<QByteArray> part(const QString &name) const
    {
        const std::optional<quint64> index = m_zip.locate(name);
        if (!index)
            return std::nullopt;
        QByteArray data;
        try {
            m_zip.read(*index, [&](const char *piece, qint64 size) {
                if (quint64(data.size()) + quint64(size) > MaxPartBytes)
                    notAWorkbook(u"“%1”太大"_s.arg(name));
                data.append(piece, qsizetype(size));
            });
        } catch (const ZipError &) {
            notAWorkbook(u"无法读取“%1”"_s.arg(name));
        }
        return data;
    }

    QByteArray requiredPart(const QString &name) const
    {
        auto data = part(name);
        if (!data)
            notAWorkbook(u"缺少“%1”"_s.arg(name));
        return *data;
    }

private:
    static ZipReader open(const QByteArray &bytes)
    {
        try {
            return ZipReader(bytes);
        } catch (const ZipError &e) {
            notAWorkbook(e.message());
        }
    }

    ZipReader m_zip;
};

// A relationship target taken relative to the folder of the part that names it ("/xl/…" is
// taken from the package root), "." and ".." resolved.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    QString path = target;
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    } else {
        const qsizetype slash = sourcePart.lastIndexOf(u'/');
        path = (slash < 0 ? QString() : sourcePart.left(slash + 1)) + target;
    }
    QStringList kept;
    for (const QString &piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"."_s)
            continue;
        if (piece == u".."_s) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << piece;
    }
    return kept.join(u'/');
}

// The relationships part of a part: "xl/workbook.xml" → "xl/_rels/workbook.xml.rels".
QString relationshipsPartOf(const QString &partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + u"_rels/"_s + partName.mid(slash + 1) + u".rels"_s;
}

void failOnXmlError(const QXmlStreamReader &xml, const QString &partName)
{
    if (xml.hasError())
        notAWorkbook(u"“%1”第%2行：%3"_s.arg(partName).arg(xml.lineNumber()).arg(xml.errorString()));
}

// No part of a workbook declares entities of its own: one that did could make a few bytes
// expand into gigabytes ("billion laughs"). An entity that expands to anything makes the
// part ill-formed; the five predefined ones and character references are not affected.
void noEntityExpansion(QXmlStreamReader &xml)
{
    xml.setEntityExpansionLimit(0);
}

struct Relationship {
    QString type, target;
};

// Id → relationship of a .rels part; an absent part has none.
QHash<QString, Relationship> readRelationships(const Package &package, const QString &sourcePart)
{
    QHash<QString, Relationship> relationships;
    const QString relsName = relationshipsPartOf(sourcePart);
    const auto data = package.part(relsName);
    if (!data)
        return relationships;
    QXmlStreamReader xml(*data);
    noEntityExpansion(xml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship"_s)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (a.value(u"TargetMode"_s) != u"External"_s)
            relationships.insert(
                a.value(u"Id"_s).toString(),
                {a.value(u"Type"_s).toString(), resolveTarget(sourcePart, a.value(u"Target"_s).toString())});
    }
    failOnXmlError(xml, relsName);
    return relationships;
}

// The target of the first relationship whose type ends in `typeEnd` ("/officeDocument").
QString targetOfType(const QHash<QString, Relationship> &relationships, const QString &typeEnd)
{
    for (const Relationship &r : relationships)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return QString();
}

// Strings of a workbook may carry characters XML cannot hold as "_xHHHH_" ("_x000D_" for a
// carriage return); a literal "_x" of that form is written "_x005F_x…".
QString decodeEscapes(const QString &text)
{
    if (!text.contains(u"_x"_s))
        return text;
    static const QRegularExpression escape(u"_x([0-9A-Fa-f]{4})_"_s);
    QString out;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    // Two escapes may make a pair of surrogates; one alone is no character (a file of the
    // program could not keep it) and reads as U+FFFD, as a broken UTF-16 text would.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// All text inside the element the reader stands on (its start), its children's too, the
// reader left on its end. Read with a depth count, not by recursion: a cell nested a
// hundred thousand elements deep must not use up the stack.
QString readTextWithin(QXmlStreamReader &xml)
{
    QString text;
    for (qint64 depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// The text of a string item (<si> or <is>, the reader on its start): its plain <t>, or the
// <t> of every rich-text run joined; the phonetic hints (<rPh>) of East Asian text are no
// part of the cell's text.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    qint64 depth = 1, phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"t"_s && phonetic == 0) {
                text += readTextWithin(xml);
            } else {
                ++depth;
                if (xml.name() == u"rPh"_s)
                    ++phonetic;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == u"rPh"_s)
                --phonetic;
            break;
        default:
            break;
        }
    }
    return decodeEscapes(text);
}

// The shared strings of a workbook, kept as one text with the end of each item: a part of
// millions of short or empty items costs four bytes an item, not a string each. A cell
// gets its item as a string of its own once; the cells that use the same item share it.
class SharedStrings {
public:
    void append(const QString &item)
    {
        m_all += item;
        m_ends.push_back(quint32(m_all.size()));
    }
    qsizetype size() const { return qsizetype(m_ends.size()); }
    QString at(qsizetype index) const
    {
        if (const auto found = m_used.constFind(index); found != m_used.cend())
            return *found;
        const quint32 from = index == 0 ? 0 : m_ends[size_t(index) - 1];
        const QString item = m_all.mid(from, m_ends[size_t(index)] - from);
        m_used.insert(index, item);
        return item;
    }

private:
    QString m_all; // at most the part's 64 MB of characters: the ends fit 32 bits
    std::vector<quint32> m_ends;
    mutable QHash<qsizetype, QString> m_used;
};

// The parts of a workbook the sheet needs, by their bytes (an absent part is empty).
std::optional<QByteArray> optionalPart(const Package &package, const QString &partName)
{
    return partName.isEmpty() ? std::nullopt : package.part(partName);
}

SharedStrings readSharedStrings(const std::optional<QByteArray> &data, const QString &partName)
{
    SharedStrings strings;
    if (!data)
        return strings;
    QXmlStreamReader xml(*data);
    noEntityExpansion(xml);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si"_s)
            strings.append(readStringItem(xml));
    }
    failOnXmlError(xml, partName);
    return strings;
}

// The relationship id of the workbook's first <sheet>.
QString firstSheetId(const Package &package, const QString &workbookPart)
{
    QXmlStreamReader xml(package.requiredPart(workbookPart));
    noEntityExpansion(xml);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet"_s) {
            // r:id, in whatever namespace prefix (transitional or strict relationships).
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == u"id"_s && !a.namespaceUri().isEmpty())
                    return a.value().toString();
            notAWorkbook(u"工作表没有关系编号"_s);
        }
    }
    failOnXmlError(xml, workbookPart);
    notAWorkbook(u"工作簿中没有工作表"_s);
}

// Whether a number format code shows a date or a time: it holds one of the letters y, m, d,
// h, s outside quoted texts, escaped characters, fill and space marks and brackets (a
// colour, a condition, a locale), or an elapsed time in brackets ([h], [mm], [ss]).
bool isDateFormatCode(QStringView code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].toLower().unicode();
        switch (c) {
        case u'"': {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
            break;
        }
        case u'\\':
        case u'_':
        case u'*':
            ++i; // the next character is shown as it is, or only spaces the number
            break;
        case u'[': {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QString inside = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1).toString().toLower();
            static const QRegularExpression elapsed(u"^(h+|m+|s+)$"_s);
            if (elapsed.match(inside).hasMatch())
                return true;
            i = close < 0 ? code.size() : close;
            break;
        }
        case u'y':
        case u'm':
        case u'd':
        case u'h':
        case u's':
            return true;
        default:
            break;
        }
    }
    return false;
}

// The built-in number formats that show a date or a time: 14–22 and 45–47 in every
// language, 27–36 and 50–58 in the East Asian ones (yyyy"年"m"月"d"日", h"时"mm"分" …).
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Per cell format (the s="…" of a cell, an index into <cellXfs>): whether it shows a number
// as a date or a time. An absent styles part formats nothing.
std::vector<bool> readDateStyles(const std::optional<QByteArray> &data, const QString &partName)
{
    std::vector<bool> dates;
    if (!data)
        return dates;
    QHash<int, bool> custom; // numFmtId → shows a date, from the workbook's own formats
    QXmlStreamReader xml(*data);
    noEntityExpansion(xml);
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs"_s)
            inCellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"numFmt"_s) {
            custom.insert(a.value(u"numFmtId"_s).toInt(), isDateFormatCode(a.value(u"formatCode"_s)));
        } else if (xml.name() == u"cellXfs"_s) {
            inCellFormats = true;
        } else if (inCellFormats && xml.name() == u"xf"_s) {
            const int id = a.value(u"numFmtId"_s).toInt();
            dates.push_back(custom.contains(id) ? custom.value(id) : isBuiltInDateFormat(id));
        }
    }
    failOnXmlError(xml, partName);
    return dates;
}

// The text of a cell from its type (t="…") and what it holds.
QString cellText(const QString &type, const QString &value, const std::optional<QString> &inlineText,
                 const SharedStrings &sharedStrings, const QString &reference)
{
    if (type == u"inlineStr"_s)
        return inlineText.value_or(value);
    if (type == u"s"_s) {
        if (value.trimmed().isEmpty())
            return QString();
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size())
            notAWorkbook(u"单元格%1指向不存在的字符串"_s.arg(reference));
        return sharedStrings.at(index);
    }
    if (type == u"b"_s)
        return value.trimmed().isEmpty() ? QString() : value.trimmed() == u"0"_s ? u"FALSE"_s : u"TRUE"_s;
    if (type == u"str"_s)
        return decodeEscapes(value);
    return value; // a number ("n" or no type), an error value ("e") or a date text ("d")
}

// The merged areas of the sheet that reach into the rows and columns a table may use; a
// sheet that merges more areas than a table has rows is refused (nothing lawful needs so
// many, and each costs memory).
void addMergedArea(SheetRows &rows, QStringView reference)
{
    const qsizetype colon = reference.indexOf(u':');
    if (colon < 0)
        return; // one cell merged with itself
    const auto first = ParseCellReference(reference.left(colon));
    const auto last = ParseCellReference(reference.mid(colon + 1));
    if (!first || !last)
        notAWorkbook(u"合并单元格“%1”有误"_s.arg(reference.toString()));
    if (first->row > MaxSheetRows || first->column >= MaxSheetColumns)
        return;
    if (rows.merged.size() >= size_t(MaxSheetRows))
        throw Error(u"工作表中的合并单元格超过了可导入的范围（最多%1处）"_s.arg(MaxSheetRows));
    rows.merged.push_back({std::min(first->row, last->row), std::min(first->column, last->column),
                           std::max(first->row, last->row), std::max(first->column, last->column)});
}

SheetRows readSheet(const QByteArray &data, const QString &partName, const SharedStrings &sharedStrings,
                    const std::vector<bool> &dateStyles)
{
    SheetRows rows;
    QXmlStreamReader xml(data);
    noEntityExpansion(xml);
    int nextRow = 1, nextColumn = 0, lastRow = 0;
    qint64 filled = 0; // cells kept, a cell written twice counted twice
    bool inRow = false;
    const auto badReference = [&](const QString &r) { notAWorkbook(u"单元格位置“%1”有误"_s.arg(r)); };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"sheetData"_s)
            inRow = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row"_s) {
            const QStringView r = xml.attributes().value(u"r"_s);
            int number = nextRow;
            if (!r.isEmpty()) {
                bool ok = false;
                number = r.toInt(&ok);
                if (!ok || number < 1 || number > MaxRows)
                    badReference(r.toString());
            }
            // Rows are written top to bottom: a row that goes back would merge with another.
            if (number <= lastRow || number > MaxRows)
                badReference(r.isEmpty() ? QString::number(number) : r.toString());
            lastRow = number;
            inRow = true;
            nextRow = number + 1;
            nextColumn = 0;
        } else if (xml.name() == u"c"_s) {
            if (!inRow) // a cell outside any row: no sheet writes one
                notAWorkbook(u"“%1”中有不属于任何行的单元格"_s.arg(partName));
            const QXmlStreamAttributes a = xml.attributes();
            const QString reference = a.value(u"r"_s).toString();
            int column = nextColumn;
            if (!reference.isEmpty()) {
                const auto parsed = ParseCellReference(reference);
                if (!parsed || parsed->row != lastRow)
                    badReference(reference);
                column = parsed->column;
            }
            if (column >= MaxColumns)
                badReference(reference);
            const QString type = a.value(u"t"_s).toString();
            const qint64 style = a.value(u"s"_s).toLongLong();
            QString value;
            bool hasValue = false, hasFormula = false;
            std::optional<QString> inlineText;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v"_s) {
                    value = readTextWithin(xml);
                    hasValue = true;
                } else if (xml.name() == u"is"_s) {
                    inlineText = readStringItem(xml);
                } else {
                    hasFormula = hasFormula || xml.name() == u"f"_s;
                    xml.skipCurrentElement(); // the formula <f>, extensions
                }
            }
            nextColumn = column + 1;
            SheetCell cell{column, cellText(type, value, inlineText, sharedStrings, reference)};
            if (hasFormula && !hasValue && !inlineText)
                cell.kind = SheetCellKind::FormulaNoValue;
            else if (!cell.text.isEmpty()
                     && (type == u"d"_s
                         || ((type.isEmpty() || type == u"n"_s) && style >= 0 && style < qint64(dateStyles.size())
                             && dateStyles[size_t(style)])))
                cell.kind = SheetCellKind::DateTime;
            if (cell.text.isEmpty() && cell.kind == SheetCellKind::Plain)
                continue;
            if (lastRow > MaxSheetRows)
                throw Error(SheetLimitText(lastRow, -1));
            if (column >= MaxSheetColumns)
                throw Error(SheetLimitText(lastRow, column));
            if (++filled > MaxSheetCells)
                throw Error(SheetCellsLimitText(lastRow));
            if (rows.empty() || rows.back().number != lastRow)
                rows.push_back({lastRow, {}});
            // Cells are written left to right; one that goes back takes its place.
            std::vector<SheetCell> &cells = rows.back().cells;
            const auto at = std::lower_bound(cells.begin(), cells.end(), column,
                                             [](const SheetCell &c, int col) { return c.column < col; });
            if (at != cells.end() && at->column == column)
                *at = std::move(cell);
            else
                cells.insert(at, std::move(cell));
        } else if (xml.name() == u"mergeCell"_s) {
            addMergedArea(rows, xml.attributes().value(u"ref"_s));
        }
    }
    failOnXmlError(xml, partName);
    return rows;
}

} // namespace

std::optional<CellReference> ParseCellReference(QStringView reference)
{
    qsizetype i = 0;
    int column = 0;
    while (i < reference.size() && reference[i] >= u'A' && reference[i] <= u'Z' && i < 3)
        column = column * 26 + (reference[i++].unicode() - u'A' + 1);
    if (i == 0 || i == reference.size() || column > MaxColumns)
        return std::nullopt;
    int row = 0;
    for (qsizetype j = i; j < reference.size(); ++j) {
        if (reference[j] < u'0' || reference[j] > u'9' || (j == i && reference[j] == u'0'))
            return std::nullopt;
        row = row * 10 + (reference[j].unicode() - u'0');
        if (row > MaxRows)
            return std::nullopt;
    }
    return CellReference{column - 1, row};
}

SheetRows ReadXlsxFirstSheet(const QByteArray &bytes)
{
    const Package package(bytes);
    QString workbookPart = targetOfType(readRelationships(package, QString()), u"/officeDocument"_s);
    if (workbookPart.isEmpty())
        workbookPart = u"xl/workbook.xml"_s;
    const QHash<QString, Relationship> relationships = readRelationships(package, workbookPart);
    const QString sheetId = firstSheetId(package, workbookPart);
    const auto sheet = relationships.constFind(sheetId);
    if (sheet == relationships.cend())
        notAWorkbook(u"找不到第一个工作表"_s);
    const QString stringsPart = targetOfType(relationships, u"/sharedStrings"_s);
    const QString stylesPart = targetOfType(relationships, u"/styles"_s);
    const SharedStrings strings = readSharedStrings(optionalPart(package, stringsPart), stringsPart);
    const std::vector<bool> dates = readDateStyles(optionalPart(package, stylesPart), stylesPart);
    return readSheet(package.requiredPart(sheet->target), sheet->target, strings, dates);
}

SheetRows ReadWorksheetParts(const QByteArray &sheet, const std::optional<QByteArray> &sharedStrings,
                             const std::optional<QByteArray> &styles)
{
    return readSheet(sheet, u"xl/worksheets/sheet1.xml"_s, readSharedStrings(sharedStrings, u"xl/sharedStrings.xml"_s),
                     readDateStyles(styles, u"xl/styles.xml"_s));
}

} // namespace pluvenor
