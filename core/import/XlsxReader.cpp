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
    return out;
}

// The text of a string item (<si> or <is>, the reader on its start): its plain <t>, or the
// <t> of every rich-text run joined; the phonetic hints (<rPh>) of East Asian text are no
// part of the cell's text.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1, phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"t"_s && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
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

QStringList readSharedStrings(const Package &package, const QString &partName)
{
    QStringList strings;
    if (partName.isEmpty())
        return strings;
    const auto data = package.part(partName);
    if (!data)
        return strings;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si"_s)
            strings << readStringItem(xml);
    }
    failOnXmlError(xml, partName);
    return strings;
}

// The relationship id of the workbook's first <sheet>.
QString firstSheetId(const Package &package, const QString &workbookPart)
{
    QXmlStreamReader xml(package.requiredPart(workbookPart));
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

// The text of a cell from its type (t="…") and what it holds.
QString cellText(const QString &type, const QString &value, const std::optional<QString> &inlineText,
                 const QStringList &sharedStrings, const QString &reference)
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
        return sharedStrings[index];
    }
    if (type == u"b"_s)
        return value.trimmed().isEmpty() ? QString() : value.trimmed() == u"0"_s ? u"FALSE"_s : u"TRUE"_s;
    if (type == u"str"_s)
        return decodeEscapes(value);
    return value; // a number ("n" or no type), an error value ("e") or a date text ("d")
}

SheetRows readSheet(const Package &package, const QString &partName, const QStringList &sharedStrings)
{
    SheetRows rows;
    QXmlStreamReader xml(package.requiredPart(partName));
    int nextRow = 1, nextColumn = 0;
    SheetRow *row = nullptr;
    const auto badReference = [&](const QString &r) { notAWorkbook(u"单元格位置“%1”有误"_s.arg(r)); };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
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
            if (!rows.empty() && number <= rows.back().number)
                badReference(r.toString());
            rows.push_back({number, {}});
            row = &rows.back();
            nextRow = number + 1;
            nextColumn = 0;
        } else if (xml.name() == u"c"_s) {
            if (!row) // a cell outside any row: no sheet writes one
                notAWorkbook(u"“%1”中有不属于任何行的单元格"_s.arg(partName));
            const QXmlStreamAttributes a = xml.attributes();
            const QString reference = a.value(u"r"_s).toString();
            int column = nextColumn;
            if (!reference.isEmpty()) {
                const auto parsed = ParseCellReference(reference);
                if (!parsed || parsed->row != row->number)
                    badReference(reference);
                column = parsed->column;
            }
            if (column >= MaxColumns)
                badReference(reference);
            const QString type = a.value(u"t"_s).toString();
            QString value;
            std::optional<QString> inlineText;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v"_s)
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml.name() == u"is"_s)
                    inlineText = readStringItem(xml);
                else
                    xml.skipCurrentElement(); // the formula <f>, extensions
            }
            const QString text = cellText(type, value, inlineText, sharedStrings, reference);
            if (!text.isEmpty()) {
                while (row->cells.size() <= column)
                    row->cells << QString();
                row->cells[column] = text;
            }
            nextColumn = column + 1;
        }
    }
    failOnXmlError(xml, partName);
    std::erase_if(rows, [](const SheetRow &r) { return r.cells.isEmpty(); });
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
    const QStringList strings = readSharedStrings(package, targetOfType(relationships, u"/sharedStrings"_s));
    return readSheet(package, sheet->target, strings);
}

} // namespace pluvenor
