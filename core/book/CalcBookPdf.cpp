/*
 * Turns the parts of the book's .xlsx package into a PDF that looks like the spreadsheet printed.
 * ReadBook parses styles, shared strings, the workbook, its relationships and each worksheet into
 * a Book, following a sheet's drawing to its image when it has one. Styles and shared strings must
 * be read before the sheets, because each cell looks up its string index in the Book as it is
 * read. CalcBookPdfOfParts builds one SheetPainter per sheet, each laying out its pages in its
 * constructor, and only then paints them in turn on one painter, so that page numbers and the page
 * total run through the whole book.
 */
#include "book/CalcBookPdf.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "documents/PdfPages.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// ---- what the parts say ---------------------------------------------------------------

struct FontSpec {
    // The font used when a style's font index is out of range, and for the footer; a font read
    // from the parts starts from these values before its properties are applied.
    QString name = u"宋体"_s;
    // In points; a scaled copy is what is printed (PrintFont).
    double size = 11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// One <xf> of the styles' cellXfs; a cell's style number is its index in Book::formats.
struct CellFormat {
    // Resolved to a format code by NumberFormatCode: the book's own formats first, then a few
    // built-in ids.
    int numFmtId = 0;
    // Index into Book::fonts; an index out of range falls back to the default FontSpec.
    int fontId = 0;
    // Index into Book::borders; only whether that border draws anything matters here.
    int borderId = 0;
    QString horizontal; // left, center, right; empty: general
    // Used for text cells only; numbers are never wrapped.
    bool wrap = false;
};

// A piece of text in one font: a whole plain string, or one run of a rich text.
struct Run {
    // For a plain string, the whole text in a single run.
    QString text;
    std::optional<FontSpec> font; // a rich text run's own font; else the cell's
};

// A cell with neither runs nor a number still draws its border, if its style has one.
struct Cell {
    // Empty for numeric cells and for shared strings whose index is out of range.
    std::vector<Run> runs; // text cells
    // Set only for cells with no text type whose value parses as a number; it takes precedence
    // over runs when painting.
    std::optional<double> number;
    // Index into Book::formats; 0 when the cell has no s attribute.
    int style = 0;
};

// Only rows mentioned in the sheet, or reached through a cell reference, exist here; rowHeight
// falls back to the default for the rest.
struct SheetRow {
    // Present only when the <row> carries ht.
    std::optional<double> height; // points
    std::map<int, Cell> cells;    // by column, 0 = A
};

// Rows are 1-based and columns 0-based (A = 0); both ends are inclusive. The default is the single
// cell A1.
struct Area {
    int firstRow = 1, lastRow = 1, firstColumn = 0, lastColumn = 0;
};

struct Sheet {
    // In character widths, turned into points through kPointsPerCharacter.
    double defaultColumnWidth = 8.43;
    // In points, before any fit-to-width scale.
    double defaultRowHeight = 15;
    std::map<int, double> columnWidths; // by column, 0 = A, in character widths
    std::map<int, SheetRow> rows;       // by row number
    std::vector<Area> merges;
    // Page setup, in inches as the sheet keeps it.
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, footer = 0.3;
    // Decides the orientation of the whole PDF only when this is the first sheet.
    bool landscape = false;
    // Shrinks the sheet so its columns fit the printable width; it never enlarges.
    bool fitToWidth = false;
    // Centres the column block horizontally within the margins.
    bool centred = false;
    // Read from the first sheet only, as the paper of the whole PDF.
    int paperSize = 9; // A4
    // The raw header/footer codes (&L, &C, &R, &P, &N), interpreted by paintFooter.
    QString footerText;
    // When absent, the rows and columns actually holding cells are printed.
    std::optional<Area> printArea;
    // First and last row repeated at the top of every page after the first.
    std::optional<std::pair<int, int>> printTitleRows;
    QByteArray picture; // the image of its drawing (the profile), drawn at its size over pages of its own
    QSizeF pictureMm;   // its size on paper (the drawing's extent); empty: the image's own resolution
};

// The whole workbook as far as the PDF needs it; vectors are indexed the same way the parts index
// them (font id, border id, style number, shared string index).
struct Book {
    std::vector<FontSpec> fonts;
    // True when any edge other than a diagonal has a style.
    std::vector<bool> borders; // does border i draw any edge
    std::vector<CellFormat> formats;
    // Custom formats by numFmtId, as the styles part lists them.
    std::map<int, QString> numberFormats;
    // Shared strings in their order in the part, so a cell's index picks the right one.
    std::vector<std::vector<Run>> strings;
    std::vector<Sheet> sheets; // in the workbook's order
    QString title;
};

// "B14" → column 1, row 14.
bool ParseReference(const QString &ref, int &column, int &row)
{
    // Letters accumulate in base 26 with A = 1, then one is taken away: "AB" gives 1 × 26 + 2 =
    // 28, so column 27. The cap stops the sum growing on a long run of letters; the letters left
    // over make the row fail to parse.
    qsizetype i = 0;
    column = 0;
    while (i < ref.size() && ref[i].isLetter() && column < 100000) {
        column = column * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    column -= 1;
    // Fails for a reference without letters, without a row number, or with row 0.
    return i > 0 && ok && column >= 0 && row > 0;
}

// Accepts "A1:T40" or a single "B2" (an area of one cell); dollar signs of absolute references are
// dropped, so "$A$1:$T$40" gives columns 0 to 19, rows 1 to 40. Either end failing to parse gives
// no area.
std::optional<Area> ParseArea(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    const QString a = (colon < 0 ? text : text.left(colon)).trimmed().remove(u'$');
    const QString b = (colon < 0 ? text : text.mid(colon + 1)).trimmed().remove(u'$');
    Area area;
    if (ParseReference(a, area.firstColumn, area.firstRow) && ParseReference(b, area.lastColumn, area.lastRow))
        return area;
    return std::nullopt;
}

// A missing or non-numeric attribute gives `fallback`.
double Attribute(const QXmlStreamReader &xml, const QString &name, double fallback)
{
    bool ok = false;
    const double value = xml.attributes().value(name).toDouble(&ok);
    return ok ? value : fallback;
}

// Only "1" or "true" count as set; a missing attribute is false.
bool Flag(const QXmlStreamReader &xml, const QString &name)
{
    const QStringView v = xml.attributes().value(name);
    return v == u"1"_s || v == u"true"_s;
}

// <b/>, <i/>, <u/>, <sz val>, <name val> or <rFont val> inside a <font> or <rPr>.
void ReadFontProperty(const QXmlStreamReader &xml, FontSpec &font)
{
    const QStringView name = xml.name();
    const QStringView val = xml.attributes().value(u"val"_s);
    // An element without val, such as <b/>, switches the property on; "0", "false" and "none"
    // switch it off. A size is taken only when positive, and font names come from either <name> or
    // a run's <rFont>.
    const bool on = val.isEmpty() || (val != u"0"_s && val != u"false"_s && val != u"none"_s);
    if (name == u"b"_s)
        font.bold = on;
    else if (name == u"i"_s)
        font.italic = on;
    else if (name == u"u"_s)
        font.underline = on;
    else if (name == u"sz"_s && val.toDouble() > 0)
        font.size = val.toDouble();
    else if (name == u"name"_s || name == u"rFont"_s)
        font.name = val.toString();
}

// Called after each part's loop, so a malformed part stops the whole conversion with an Error
// naming the part.
void Check(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        throw Error(u"计算书的部件 %1 无法读取：%2"_s.arg(part, xml.errorString()));
}

// `section` holds which of fonts, borders or cellXfs the reader is inside and is cleared at that
// element's end, so elements elsewhere (such as the xf entries of cellStyleXfs) are not taken as
// cell formats. Each <font>, <border> or <xf> appends an entry, and the children that follow
// refine the last one, so indices match the ids cells and formats use.
void ReadStyles(const QByteArray &part, Book &book)
{
    QXmlStreamReader xml(part);
    QString section;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView n = xml.name();
        if (xml.isEndElement()) {
            if (n == section)
                section.clear();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (n == u"numFmt"_s) {
            // Number formats are taken wherever they appear, keyed by id; a repeated id keeps the
            // later code.
            book.numberFormats[xml.attributes().value(u"numFmtId"_s).toInt()]
                = xml.attributes().value(u"formatCode"_s).toString();
        } else if (n == u"fonts"_s || n == u"borders"_s || n == u"cellXfs"_s) {
            section = n.toString();
        } else if (section == u"fonts"_s) {
            if (n == u"font"_s)
                book.fonts.push_back({});
            else if (!book.fonts.empty())
                ReadFontProperty(xml, book.fonts.back());
        } else if (section == u"borders"_s) {
            // A border starts as drawing nothing and becomes true as soon as one edge element has
            // a style; color children and diagonals are left out.
            if (n == u"border"_s)
                book.borders.push_back(false);
            else if (!book.borders.empty() && n != u"diagonal"_s && n != u"color"_s
                     && !xml.attributes().value(u"style"_s).isEmpty())
                book.borders.back() = true;
        } else if (section == u"cellXfs"_s) {
            // The position of this xf in book.formats is the style number a cell's s attribute
            // refers to.
            if (n == u"xf"_s) {
                CellFormat f;
                f.numFmtId = xml.attributes().value(u"numFmtId"_s).toInt();
                f.fontId = xml.attributes().value(u"fontId"_s).toInt();
                f.borderId = xml.attributes().value(u"borderId"_s).toInt();
                book.formats.push_back(f);
            } else if (n == u"alignment"_s && !book.formats.empty()) {
                book.formats.back().horizontal = xml.attributes().value(u"horizontal"_s).toString();
                book.formats.back().wrap = Flag(xml, u"wrapText"_s);
            }
        }
    }
    Check(xml, u"xl/styles.xml"_s);
}

// The text of a <t> element; the reader stands on its start.
QString ReadText(QXmlStreamReader &xml)
{
    // Joins the text of nested elements too, and leaves the reader on the element's end tag.
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

// "_xHHHH_" in a string is the character U+HHHH, as spreadsheets read it.
QString Unescaped(QString text)
{
    static const QRegularExpression escaped(u"_x([0-9A-Fa-f]{4})_"_s);
    if (!text.contains(u"_x"_s))
        return text;
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = escaped.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    // The tail after the last escape.
    out += QStringView(text).mid(last);
    return out;
}

// <si> or <is>: plain <t>, or runs <r><rPr/><t/></r>; phonetic runs are left out.
std::vector<Run> ReadStringItem(QXmlStreamReader &xml)
{
    // Reads until the end of the element the reader stands on (`end`, an <si> or an <is>). A <t>
    // inside an <r> takes the font of that run's <rPr>, if any; a plain <t> gets no font, so the
    // cell's own font applies.
    std::vector<Run> runs;
    const QString end = xml.name().toString();
    std::optional<FontSpec> runFont;
    bool inRun = false, inProperties = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView n = xml.name();
        if (xml.isEndElement()) {
            if (n == end)
                break;
            if (n == u"r"_s)
                inRun = false;
            if (n == u"rPr"_s)
                inProperties = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (n == u"rPh"_s) {
            // Phonetic runs are skipped whole so their <t> is not taken as text.
            xml.skipCurrentElement();
        } else if (n == u"r"_s) {
            inRun = true;
            // A run without <rPr> keeps no font from the previous run.
            runFont.reset();
        } else if (n == u"rPr"_s) {
            inProperties = true;
            runFont = FontSpec{};
        } else if (inProperties && runFont) {
            ReadFontProperty(xml, *runFont);
        } else if (n == u"t"_s) {
            runs.push_back({Unescaped(ReadText(xml)), inRun ? runFont : std::nullopt});
        }
    }
    return runs;
}

// Each <si> appends one entry, so a cell's shared string index picks the right one only when the
// part is read from its start in order.
void ReadSharedStrings(const QByteArray &part, Book &book)
{
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si"_s)
            book.strings.push_back(ReadStringItem(xml));
    }
    Check(xml, u"xl/sharedStrings.xml"_s);
}

// Reads one <c> from its start to its end tag. When its r attribute is missing or unreadable, the
// row of the enclosing <row> is used. The value's meaning follows the t attribute: a shared string
// index, a formula's text result or error, a boolean, or, with no type, a number.
void ReadCell(QXmlStreamReader &xml, const Book &book, Sheet &sheet, int rowNumber)
{
    int column = 0, row = 0;
    if (!ParseReference(xml.attributes().value(u"r"_s).toString(), column, row))
        row = rowNumber;
    Cell cell;
    cell.style = xml.attributes().value(u"s"_s).toInt();
    const QString type = xml.attributes().value(u"t"_s).toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"c"_s)
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"v"_s) {
            const QString v = ReadText(xml);
            if (type == u"s"_s) {
                bool ok = false;
                const int index = v.toInt(&ok);
                // An index out of range leaves the cell without text.
                if (ok && index >= 0 && size_t(index) < book.strings.size())
                    cell.runs = book.strings[size_t(index)];
            } else if (type == u"str"_s || type == u"e"_s) {
                // A formula's text result or an error code is shown as written.
                cell.runs = {{v, std::nullopt}};
            } else if (type == u"b"_s) {
                // Booleans are shown as spreadsheets show them.
                cell.runs = {{v == u"1"_s ? u"TRUE"_s : u"FALSE"_s, std::nullopt}};
            } else if (!v.isEmpty()) {
                bool ok = false;
                const double value = v.toDouble(&ok);
                if (ok)
                    cell.number = value;
            }
        } else if (xml.name() == u"is"_s) {
            cell.runs = ReadStringItem(xml);
        } else {
            // Other children, such as the <f> of a formula, are skipped so their text is not taken
            // as a value.
            xml.skipCurrentElement();
        }
    }
    // A later cell with the same reference replaces the earlier one.
    sheet.rows[row].cells[column] = std::move(cell);
}

// Collects a sheet's widths, rows, cells, merges and page setup in one pass over its part.
// `rowNumber` is the row being read: a <row> without r continues from the previous one, and cells
// without a reference fall into it.
void ReadSheet(const QByteArray &part, const QString &partName, Book &book, Sheet &sheet)
{
    QXmlStreamReader xml(part);
    int rowNumber = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView n = xml.name();
        if (n == u"sheetFormatPr"_s) {
            sheet.defaultColumnWidth = Attribute(xml, u"defaultColWidth"_s, sheet.defaultColumnWidth);
            sheet.defaultRowHeight = Attribute(xml, u"defaultRowHeight"_s, sheet.defaultRowHeight);
        } else if (n == u"col"_s) {
            // <col> ranges are 1-based and are stored 0-based, clamped to 1..16384: min 2, max 4
            // and width 10 give columns 1, 2 and 3 a width of 10.
            const int first = int(Attribute(xml, u"min"_s, 1)), last = int(Attribute(xml, u"max"_s, first));
            const double width = Attribute(xml, u"width"_s, sheet.defaultColumnWidth);
            for (int c = std::max(1, first); c <= std::min(last, 16384); ++c)
                sheet.columnWidths[c - 1] = width;
        } else if (n == u"row"_s) {
            rowNumber = int(Attribute(xml, u"r"_s, rowNumber + 1));
            // Creates the row even without height or cells, so the automatic print range reaches
            // it.
            SheetRow &row = sheet.rows[rowNumber];
            if (xml.attributes().hasAttribute(u"ht"_s))
                row.height = Attribute(xml, u"ht"_s, sheet.defaultRowHeight);
        } else if (n == u"c"_s) {
            ReadCell(xml, book, sheet, rowNumber);
        } else if (n == u"mergeCell"_s) {
            if (const auto area = ParseArea(xml.attributes().value(u"ref"_s).toString()))
                sheet.merges.push_back(*area);
        } else if (n == u"pageMargins"_s) {
            sheet.left = Attribute(xml, u"left"_s, sheet.left);
            sheet.right = Attribute(xml, u"right"_s, sheet.right);
            sheet.top = Attribute(xml, u"top"_s, sheet.top);
            sheet.bottom = Attribute(xml, u"bottom"_s, sheet.bottom);
            sheet.footer = Attribute(xml, u"footer"_s, sheet.footer);
        } else if (n == u"pageSetup"_s) {
            sheet.landscape = xml.attributes().value(u"orientation"_s) == u"landscape"_s;
            // A missing paperSize means 9, the same as the Sheet default.
            sheet.paperSize = int(Attribute(xml, u"paperSize"_s, 9));
            // Set by the attribute's presence, whatever its value.
            sheet.fitToWidth = xml.attributes().hasAttribute(u"fitToWidth"_s);
        } else if (n == u"sheetPr"_s || n == u"pageSetUpPr"_s) {
            if (Flag(xml, u"fitToPage"_s))
                sheet.fitToWidth = true;
        } else if (n == u"printOptions"_s) {
            sheet.centred = Flag(xml, u"horizontalCentered"_s);
        } else if (n == u"oddFooter"_s) {
            // Kept as raw codes; paintFooter interprets them on each page.
            sheet.footerText = ReadText(xml);
        }
    }
    Check(xml, partName);
}

// The targets of a relationships part by id, as paths within the package.
std::map<QString, QString> ReadRelationships(const QByteArray &part, const QString &partName, const QString &base)
{
    // A later relationship with the same Id replaces the earlier one.
    std::map<QString, QString> targets;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship"_s)
            targets[xml.attributes().value(u"Id"_s).toString()]
                = QDir::cleanPath(base + xml.attributes().value(u"Target"_s).toString());
    }
    Check(xml, partName);
    return targets;
}

// The folder of a part, with its slash: "xl/worksheets/sheet1.xml" → "xl/worksheets/".
QString FolderOf(const QString &partName)
{
    // A name without a slash gives an empty folder, since lastIndexOf returns -1.
    return partName.left(partName.lastIndexOf(u'/') + 1);
}

// The relationships part of a part: "xl/worksheets/_rels/sheet1.xml.rels".
QString RelationshipsOf(const QString &partName)
{
    // "xl/drawings/drawing1.xml" gives "xl/drawings/_rels/drawing1.xml.rels".
    return FolderOf(partName) + u"_rels/"_s + partName.mid(partName.lastIndexOf(u'/') + 1) + u".rels"_s;
}

// The id a part's first element of this name refers to (r:id), or empty.
QString ReferenceOf(const QByteArray &part, const QString &element)
{
    // Matches attributes by local name, so the r:id of <drawing> and the r:embed of <a:blip> are
    // both found; only the first element of that name is looked at.
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == element)
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == u"id"_s || a.name() == u"embed"_s)
                    return a.value().toString();
    }
    return QString();
}

// The size of a drawing's first shape (its <xdr:ext>), in millimetres; empty when it has none.
QSizeF DrawingExtent(const QByteArray &part)
{
    // 36000 EMU make a millimetre: cx = 7200000 gives 200 mm. The first <ext> with two positive
    // sizes decides.
    constexpr double emuPerMm = 36000;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"ext"_s) {
            const double cx = Attribute(xml, u"cx"_s, 0), cy = Attribute(xml, u"cy"_s, 0);
            if (cx > 0 && cy > 0)
                return {cx / emuPerMm, cy / emuPerMm};
        }
    }
    return {};
}

// The sheets in order, each with the relationship id of its part, and their print areas and
// title rows (by the sheet's index, the first when a name says none).
struct WorkbookSheet {
    // `relationship` is the sheet's r:id, a key into the workbook's relationships part.
    QString name, relationship;
};

// Lists the sheets in workbook order and sizes book.sheets to match. Defined names are collected
// during the scan and applied afterwards, because a name may precede the last <sheet> entry and
// book.sheets is sized only once all of them are known.
std::vector<WorkbookSheet> ReadWorkbook(const QByteArray &part, Book &book)
{
    std::vector<WorkbookSheet> listed;
    struct Defined {
        int sheet;
        QString name, value;
    };
    std::vector<Defined> defined;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"sheet"_s) {
            WorkbookSheet sheet{xml.attributes().value(u"name"_s).toString(), QString()};
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == u"id"_s)
                    sheet.relationship = a.value().toString();
            listed.push_back(sheet);
            continue;
        }
        if (!xml.isStartElement() || xml.name() != u"definedName"_s)
            continue;
        const QString name = xml.attributes().value(u"name"_s).toString();
        // A name without localSheetId counts as the first sheet's.
        const int sheet = xml.attributes().value(u"localSheetId"_s).toInt();
        // Reads the name's text, leaving the reader on its end tag.
        defined.push_back({sheet, name, ReadText(xml)});
    }
    Check(xml, u"xl/workbook.xml"_s);
    book.sheets.resize(listed.size());
    for (const Defined &d : defined) {
        // Names for a sheet index that does not exist are ignored.
        if (d.sheet < 0 || size_t(d.sheet) >= book.sheets.size())
            continue;
        Sheet &sheet = book.sheets[size_t(d.sheet)];
        const QString &name = d.name;
        // Drops the sheet name: "计算书!$A$1:$T$40" leaves "$A$1:$T$40".
        const QString value = d.value.mid(d.value.lastIndexOf(u'!') + 1);
        if (name == u"_xlnm.Print_Area"_s) {
            sheet.printArea = ParseArea(value);
        } else if (name == u"_xlnm.Print_Titles"_s) {
            // Rows "$13:$13"; a part naming columns ("$A:$A") repeats no rows.
            static const QRegularExpression rows(uR"(^\$?(\d+):\$?(\d+)$)"_s);
            // Pieces are comma-separated; each one's sheet prefix is dropped, and the last piece
            // that names rows wins: "'计算书'!$3:$4" gives rows 3 to 4.
            for (const QString &piece : d.value.split(u','))
                if (const QRegularExpressionMatch m = rows.match(piece.section(u'!', -1).trimmed()); m.hasMatch())
                    sheet.printTitleRows = std::pair{m.captured(1).toInt(), m.captured(2).toInt()};
        }
    }
    return listed;
}

// Required parts missing from `parts` throw through `part`; the drawing chain is optional and
// checked with `has` first. Styles and shared strings come first because ReadCell resolves string
// indices while reading sheets.
Book ReadBook(const CalcBookParts &parts)
{
    const auto part = [&parts](const QString &name) -> const QByteArray & {
        for (const auto &[path, bytes] : parts)
            if (path == name)
                return bytes;
        throw Error(u"计算书缺少部件 %1。"_s.arg(name));
    };
    const auto has = [&parts](const QString &name) {
        return std::any_of(parts.begin(), parts.end(), [&name](const auto &p) { return p.first == name; });
    };
    Book book;
    ReadStyles(part(u"xl/styles.xml"_s), book);
    ReadSharedStrings(part(u"xl/sharedStrings.xml"_s), book);
    const std::vector<WorkbookSheet> listed = ReadWorkbook(part(u"xl/workbook.xml"_s), book);
    const QString workbookRels = u"xl/_rels/workbook.xml.rels"_s;
    const auto sheetParts = ReadRelationships(part(workbookRels), workbookRels, u"xl/"_s);
    // Sheet i is filled in place, keeping the print area and title rows ReadWorkbook already set
    // on it.
    for (size_t i = 0; i < listed.size(); ++i) {
        const auto target = sheetParts.find(listed[i].relationship);
        if (target == sheetParts.end())
            throw Error(u"计算书的工作表“%1”没有部件。"_s.arg(listed[i].name));
        const QString &sheetPart = target->second;
        const QByteArray &xml = part(sheetPart);
        Sheet &sheet = book.sheets[i];
        ReadSheet(xml, sheetPart, book, sheet);
        // A drawing of one picture (the profile): its image, through the two relationships.
        const QString drawingId = ReferenceOf(xml, u"drawing"_s);
        if (drawingId.isEmpty() || !has(RelationshipsOf(sheetPart)))
            continue;
        const auto drawings
            = ReadRelationships(part(RelationshipsOf(sheetPart)), RelationshipsOf(sheetPart), FolderOf(sheetPart));
        const auto drawing = drawings.find(drawingId);
        if (drawing == drawings.end() || !has(drawing->second) || !has(RelationshipsOf(drawing->second)))
            continue;
        const auto images = ReadRelationships(part(RelationshipsOf(drawing->second)), RelationshipsOf(drawing->second),
                                              FolderOf(drawing->second));
        const auto image = images.find(ReferenceOf(part(drawing->second), u"blip"_s));
        if (image != images.end() && has(image->second)) {
            sheet.picture = part(image->second);
            // The drawing's extent decides the printed size; without one, layOutPicture falls back
            // to the image's resolution.
            sheet.pictureMm = DrawingExtent(part(drawing->second));
        }
    }
    // No sheet would leave CalcBookPdfOfParts without a first sheet for its paper.
    if (book.sheets.empty())
        throw Error(u"计算书没有工作表。"_s);
    // The title is taken from the core properties by a plain pattern; without that part, or
    // without a title there, it stays empty and the PDF is named "计算书".
    static const QRegularExpression title(u"<dc:title>([^<]*)</dc:title>"_s);
    for (const auto &[path, bytes] : parts)
        if (path == u"docProps/core.xml"_s)
            book.title = title.match(QString::fromUtf8(bytes)).captured(1);
    return book;
}

// ---- how a spreadsheet shows it ---------------------------------------------------------

// A number in a cell's number format. The book's formats are fixed decimals with the
// negative section in red brackets ("0.00_);[Red]\(0.00\)"); General and text formats
// show the number in its general form.
struct ShownNumber {
    QString text;
    bool red = false;
    bool padRight = false; // "_)": room for a bracket after positive numbers
};

// Chooses the section for the sign: a negative value with a second section uses it and is shown
// without its minus sign, bracketed when the section has "\(". With "0.00_);[Red]\(0.00\)", a
// positive value is shown with two decimals and room for a bracket after it, and a negative one
// with two decimals, in red brackets.
ShownNumber ShowNumber(double value, const QString &code)
{
    const QStringList sections = code.split(u';');
    const bool negative = value < 0;
    const QString section = negative && sections.size() > 1 ? sections[1] : sections.value(0);
    // Matches the first "0" of the section and the zeros of its decimals; a section without any
    // zero falls back to the general form.
    static const QRegularExpression fixed(uR"(0(?:\.(0+))?)"_s);
    const QRegularExpressionMatch m = fixed.match(section);
    ShownNumber shown;
    if (code.isEmpty() || code.compare(u"General"_s, Qt::CaseInsensitive) == 0 || code == u"@"_s || !m.hasMatch()) {
        shown.text = GeneralNumberText(value);
        return shown;
    }
    // The number of zeros after the point: "0.00" gives 2, "0" gives 0.
    const int decimals = int(m.captured(1).size());
    const bool ownNegativeSection = negative && sections.size() > 1;
    shown.text = FormatDecimals(ownNegativeSection ? -value : value, decimals, true);
    if (ownNegativeSection && section.contains(u"\\("_s))
        shown.text = u'(' + shown.text + u')';
    shown.red = section.contains(u"[Red]"_s, Qt::CaseInsensitive);
    shown.padRight = section.endsWith(u"_)"_s);
    return shown;
}

// Built-in number formats the book may use.
QString NumberFormatCode(const Book &book, int id)
{
    // The book's own formats take precedence over the built-in ids.
    if (const auto found = book.numberFormats.find(id); found != book.numberFormats.end())
        return found->second;
    switch (id) {
    case 1:
        return u"0"_s;
    case 2:
        return u"0.00"_s;
    case 49:
        return u"@"_s;
    default:
        return u"General"_s;
    }
}

// The sheet's fonts are 宋体 and 华文仿宋 of Windows; where they are missing, another serif
// CJK font, else the program's own print fonts.
QStringList BookFontFamilies(const QString &name)
{
    QStringList families{name};
    if (name.contains(u"仿宋"_s))
        families << u"STFangsong"_s << u"FangSong"_s << u"仿宋"_s;
    families << u"SimSun"_s << u"NSimSun"_s << u"Noto Serif CJK SC"_s << u"Source Han Serif SC"_s
             << u"AR PL UMing CN"_s;
    families += PrintFontFamilies();
    families.removeDuplicates();
    return families;
}

// `scale` is the sheet's fit-to-width factor, so text shrinks with the columns; the size never
// falls below 1 pt.
QFont PrintFont(const FontSpec &spec, double scale)
{
    QFont font;
    font.setFamilies(BookFontFamilies(spec.name));
    font.setPointSizeF(std::max(1.0, spec.size * scale));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

// Column widths count the digit width of the sheet's default font (宋体 11 pt: 7 pixels at
// 96 dpi, 5.25 pt); the width already holds the cell's padding.
constexpr double kPointsPerCharacter = 7 * 0.75;
// The blank a spreadsheet keeps between a cell's border and its text (2 pixels).
constexpr double kCellPaddingPoints = 1.5;

// Lays out one sheet for a device and paints it. The constructor already splits rows into pages
// (or a picture into tiles), so pageCount is known before any painting; paint must then run with a
// painter on the same device. m_pt turns points into the device's coordinates, and toPoints turns
// them back.
class SheetPainter {
public:
    SheetPainter(const Book &book, const Sheet &sheet, QPagedPaintDevice &device)
        : m_book(book), m_sheet(sheet), m_device(device), m_pt(device)
    {
        layOut();
    }

    // A picture sheet's pages are its tiles; a cell sheet's are its row pages.
    int pageCount() const { return m_sheet.picture.isEmpty() ? int(m_pages.size()) : int(m_tilesAcross * m_tilesDown); }

    // The sheet's pages, numbered on from `firstPage` of `pages` in all; a new page first
    // unless this is the document's first.
    void paint(QPainter &painter, int firstPage, int pages)
    {
        // The painter is held only for the length of paint.
        m_painter = &painter;
        const double pageWidth = m_pt.toPoints(m_device.width()), pageHeight = m_pt.toPoints(m_device.height());
        if (!m_sheet.picture.isEmpty()) {
            // Down, then over, as a spreadsheet orders the pages of a sheet.
            int page = firstPage;
            // Pages go down a column of tiles before moving right: with 2 across and 2 down the
            // order is (0,0), (0,1), (1,0), (1,1).
            for (int across = 0; across < m_tilesAcross; ++across)
                for (int down = 0; down < m_tilesDown; ++down) {
                    newPage(page);
                    paintPictureTile(across, down);
                    paintFooter(page, pages, pageWidth, pageHeight);
                    ++page;
                }
        } else {
            for (size_t p = 0; p < m_pages.size(); ++p) {
                newPage(firstPage + int(p));
                // Each page starts at the top margin; title rows are already at the front of every
                // later page's row list.
                double y = m_sheet.top * 72;
                for (int r : m_pages[p]) {
                    paintRow(r, y);
                    y += rowHeight(r);
                }
                paintFooter(firstPage + int(p), pages, pageWidth, pageHeight);
            }
        }
        m_painter = nullptr;
    }

private:
    // Page 1 is the page the device starts with, so only later pages, including the first page of
    // each later sheet, open a new one.
    void newPage(int page)
    {
        if (page > 1 && !m_device.newPage())
            throw Error(u"无法开始新的一页。"_s);
    }

    // The printable area of a page, in points.
    QRectF printableRoom() const
    {
        // The page minus the sheet's margins, which are kept in inches.
        const double pageWidth = m_pt.toPoints(m_device.width()), pageHeight = m_pt.toPoints(m_device.height());
        return QRectF(m_sheet.left * 72, m_sheet.top * 72, pageWidth - (m_sheet.left + m_sheet.right) * 72,
                      pageHeight - (m_sheet.top + m_sheet.bottom) * 72);
    }

    // A picture sheet prints the image at its size on paper, cut into pieces of the printable
    // area; a piece at the right or bottom edge is what remains of the image.
    void layOutPicture()
    {
        // The printed size comes from the drawing's extent in millimetres; otherwise from the
        // image's resolution, with 96 dpi when it has none: 960 pixels at 96 dpi are 10 inches,
        // 720 pt.
        if (!m_image.loadFromData(m_sheet.picture) || m_image.isNull())
            throw Error(u"计算书中的图片无法读取。"_s);
        constexpr double pointsPerMm = 72 / 25.4;
        if (!m_sheet.pictureMm.isEmpty()) {
            m_pictureSize = m_sheet.pictureMm * pointsPerMm;
        } else {
            const double dpm = m_image.dotsPerMeterX() > 0 ? m_image.dotsPerMeterX() : 96 / 0.0254;
            m_pictureSize = QSizeF(m_image.width(), m_image.height()) / dpm * 1000 * pointsPerMm;
        }
        const QRectF room = printableRoom();
        // A piece narrower than a hundredth of a point is rounding, not a page.
        m_tilesAcross = std::max(1, int(std::ceil(m_pictureSize.width() / room.width() - 1e-4)));
        m_tilesDown = std::max(1, int(std::ceil(m_pictureSize.height() / room.height() - 1e-4)));
    }

    void paintPictureTile(int across, int down)
    {
        const QRectF room = printableRoom();
        // The piece of the picture on this page, in points of the picture.
        const QRectF piece = QRectF(across * room.width(), down * room.height(), room.width(), room.height())
                                 .intersected(QRectF(QPointF(0, 0), m_pictureSize));
        // One factor maps points to pixels on both axes, as the picture keeps its proportions.
        const double pixelsPerPoint = m_image.width() / m_pictureSize.width();
        const QRectF source(piece.x() * pixelsPerPoint, piece.y() * pixelsPerPoint, piece.width() * pixelsPerPoint,
                            piece.height() * pixelsPerPoint);
        // Each piece is drawn at the top left of the printable room at its printed size.
        m_painter->drawImage(pointsToDots(QRectF(room.topLeft(), piece.size())), m_image, source);
    }

    // Without a print area, rows run from the first to the last row read, and columns from A to
    // the rightmost cell of any row. Column edges are computed first and the fit-to-width scale
    // set, because rowHeight, which pagination uses, multiplies by m_scale.
    void layOut()
    {
        if (!m_sheet.picture.isEmpty()) {
            layOutPicture();
            return;
        }
        const Sheet &sheet = m_sheet;
        Area area;
        if (sheet.printArea) {
            area = *sheet.printArea;
        } else {
            area.firstRow = sheet.rows.empty() ? 1 : sheet.rows.begin()->first;
            area.lastRow = sheet.rows.empty() ? 1 : sheet.rows.rbegin()->first;
            for (const auto &[r, row] : sheet.rows)
                if (!row.cells.empty())
                    area.lastColumn = std::max(area.lastColumn, row.cells.rbegin()->first);
        }

        // Column edges in points, unscaled.
        std::vector<double> edges{0};
        // Widths of 8.43 characters give 8.43 × 5.25 ≈ 44.3 pt each; `edges` ends with one more
        // entry than there are columns.
        for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
            const auto found = sheet.columnWidths.find(c);
            edges.push_back(edges.back()
                            + (found != sheet.columnWidths.end() ? found->second : sheet.defaultColumnWidth)
                                * kPointsPerCharacter);
        }
        const double pageWidth = m_pt.toPoints(m_device.width()), pageHeight = m_pt.toPoints(m_device.height());
        const double printableWidth = pageWidth - (sheet.left + sheet.right) * 72;
        const double printableHeight = pageHeight - (sheet.top + sheet.bottom) * 72;
        // Only shrinks: 700 pt of columns over 500 pt of printable width gives 0.714, applied to
        // widths, row heights and fonts alike.
        m_scale = sheet.fitToWidth && edges.back() > printableWidth ? printableWidth / edges.back() : 1.0;
        // Centring uses the scaled width, so the block sits in the middle of the printable width.
        const double x0 = sheet.left * 72 + (sheet.centred ? (printableWidth - edges.back() * m_scale) / 2 : 0);
        m_columnX.clear();
        for (double e : edges)
            m_columnX.push_back(x0 + e * m_scale);
        m_area = area;

        // Pages: rows in order, the title rows again at the top of every later page.
        std::vector<int> titles;
        if (sheet.printTitleRows)
            for (int r = sheet.printTitleRows->first; r <= sheet.printTitleRows->second; ++r)
                titles.push_back(r);
        // Every later page begins with this much already used.
        double titleHeight = 0;
        for (int r : titles)
            titleHeight += rowHeight(r);
        std::vector<std::vector<int>> pages{{}};
        double used = 0;
        for (int r = area.firstRow; r <= area.lastRow; ++r) {
            const double h = rowHeight(r);
            const bool pastTitles = titles.empty() || r > titles.back();
            // A page breaks only when it already holds a row and the title rows are behind, so a
            // row taller than the page still gets a page of its own, and the title rows are never
            // split.
            if (used + h > printableHeight && !pages.back().empty() && pastTitles) {
                // The new page starts with a copy of the title rows.
                pages.push_back(titles);
                used = titleHeight;
            }
            pages.back().push_back(r);
            used += h;
        }
        m_pages = std::move(pages);
    }

    // Rows without their own height use the sheet's default; both are scaled.
    double rowHeight(int r) const
    {
        const auto found = m_sheet.rows.find(r);
        const double h
            = found != m_sheet.rows.end() && found->second.height ? *found->second.height : m_sheet.defaultRowHeight;
        return h * m_scale;
    }

    // A style number out of range draws like style 0 of an empty book: general numbers, default
    // font, no border.
    const CellFormat &format(int style) const
    {
        static const CellFormat plain;
        return style >= 0 && size_t(style) < m_book.formats.size() ? m_book.formats[size_t(style)] : plain;
    }

    FontSpec fontOf(const CellFormat &f) const
    {
        return f.fontId >= 0 && size_t(f.fontId) < m_book.fonts.size() ? m_book.fonts[size_t(f.fontId)] : FontSpec{};
    }

    // The merged area a cell starts, or none; covered cells are skipped.
    const Area *mergeAt(int row, int column, bool &covered) const
    {
        covered = false;
        for (const Area &a : m_sheet.merges) {
            if (row < a.firstRow || row > a.lastRow || column < a.firstColumn || column > a.lastColumn)
                continue;
            if (row == a.firstRow && column == a.firstColumn)
                return &a;
            covered = true;
            return nullptr;
        }
        return nullptr;
    }

    QRectF pointsToDots(const QRectF &r) const
    {
        return QRectF(m_pt(r.x()), m_pt(r.y()), m_pt(r.width()), m_pt(r.height()));
    }

    void paintRow(int r, double y)
    {
        const auto rowFound = m_sheet.rows.find(r);
        for (int c = m_area.firstColumn; c <= m_area.lastColumn; ++c) {
            bool covered = false;
            const Area *merge = mergeAt(r, c, covered);
            if (covered)
                continue;
            // A merge is cut at the last printed column; its height adds every row it covers.
            const int lastColumn = merge ? std::min(merge->lastColumn, m_area.lastColumn) : c;
            double height = rowHeight(r);
            if (merge)
                for (int rr = r + 1; rr <= merge->lastRow; ++rr)
                    height += rowHeight(rr);
            // The box spans from the left edge of its first column to the right edge of its last.
            const QRectF box(m_columnX[size_t(c - m_area.firstColumn)], y,
                             m_columnX[size_t(lastColumn - m_area.firstColumn + 1)]
                                 - m_columnX[size_t(c - m_area.firstColumn)],
                             height);
            const Cell *cell = nullptr;
            if (rowFound != m_sheet.rows.end())
                if (const auto found = rowFound->second.cells.find(c); found != rowFound->second.cells.end())
                    cell = &found->second;
            // A cell the sheet does not hold draws nothing, not even a border.
            paintCell(cell, box);
        }
    }

    // Draws the border, then the content clipped to the box: numbers in their number format, text
    // in one font (wrapped or not), or rich text on one line.
    void paintCell(const Cell *cell, const QRectF &box)
    {
        if (!cell)
            return;
        const CellFormat &f = format(cell->style);
        // The whole rectangle is drawn whenever the border draws any edge.
        if (f.borderId >= 0 && size_t(f.borderId) < m_book.borders.size() && m_book.borders[size_t(f.borderId)]) {
            m_painter->setPen(QPen(Qt::black, m_pt(0.5)));
            m_painter->setBrush(Qt::NoBrush);
            m_painter->drawRect(pointsToDots(box));
        }
        // Padding is taken from the left and right only, scaled with the sheet.
        const QRectF inner
            = pointsToDots(box.adjusted(kCellPaddingPoints * m_scale, 0, -kCellPaddingPoints * m_scale, 0));
        const FontSpec cellFont = fontOf(f);
        m_painter->save();
        // The clip keeps text from spilling into neighbouring cells; restore removes it.
        m_painter->setClipRect(pointsToDots(box));
        if (cell->number) {
            const ShownNumber shown = ShowNumber(*cell->number, NumberFormatCode(m_book, f.numFmtId));
            const QFont font = PrintFont(cellFont, m_scale);
            m_painter->setFont(font);
            m_painter->setPen(shown.red ? Qt::red : Qt::black);
            QRectF room = inner;
            if (shown.padRight)
                room.setRight(room.right() - QFontMetricsF(font, &m_device).horizontalAdvance(u')'));
            // Numbers are right-aligned unless the format says centre or left.
            const Qt::Alignment h = f.horizontal == u"center"_s ? Qt::AlignHCenter
                : f.horizontal == u"left"_s                     ? Qt::AlignLeft
                                                                : Qt::AlignRight;
            m_painter->drawText(room, int(h | Qt::AlignVCenter), shown.text);
        } else if (cell->runs.size() == 1 || (cell->runs.size() > 1 && f.wrap)) {
            // One font: Qt lays the text out, wrapped when the cell wraps.
            QString text;
            for (const Run &run : cell->runs)
                text += run.text;
            QFont font = PrintFont(cell->runs.front().font.value_or(cellFont), m_scale);
            // A number-like text without blanks or Chinese ("0.25×0.761") is not broken into
            // lines: it is written a little smaller when the font's widths need it, as a
            // spreadsheet keeps it whole. Chinese headings wrap as before.
            bool wrap = f.wrap;
            if (wrap && std::none_of(text.begin(), text.end(), [](QChar c) {
                    return c.isSpace() || c.unicode() >= 0x2E80; // CJK from the radicals on
                })) {
                const double width = QFontMetricsF(font, &m_device).horizontalAdvance(text);
                // Shrinks only when the text overflows and keeps at least 60% of its size: 50 pt
                // of text in 40 pt gives 0.8 × 0.98 ≈ 0.78 of the size, unwrapped. Below 0.6 the
                // text stays wrapped.
                if (width > inner.width() && width > 0 && inner.width() / width >= 0.6) {
                    font.setPointSizeF(font.pointSizeF() * inner.width() / width * 0.98);
                    wrap = false;
                }
            }
            // A wrapped text taller than its cell (a long heading in a narrow column, where
            // the font's widths differ from the spreadsheet's) is written smaller until it fits.
            for (int step = 0; wrap && step < 8; ++step) {
                const QRectF needed
                    = QFontMetricsF(font, &m_device).boundingRect(inner, int(Qt::AlignLeft | Qt::TextWordWrap), text);
                if (needed.height() <= inner.height() + 0.5)
                    break;
                font.setPointSizeF(font.pointSizeF() * 0.93);
            }
            m_painter->setFont(font);
            m_painter->setPen(Qt::black);
            // Text is left-aligned unless the format says centre or right.
            const Qt::Alignment h = f.horizontal == u"center"_s ? Qt::AlignHCenter
                : f.horizontal == u"right"_s                    ? Qt::AlignRight
                                                                : Qt::AlignLeft;
            m_painter->drawText(inner, int(h | Qt::AlignVCenter | (wrap ? Qt::TextWordWrap : 0)), text);
        } else if (!cell->runs.empty()) {
            // Rich text without wrapping keeps each run's own font.
            paintRuns(cell->runs, cellFont, f, inner);
        }
        m_painter->restore();
    }

    // A rich text on one line, each run in its own font.
    void paintRuns(const std::vector<Run> &runs, const FontSpec &cellFont, const CellFormat &f, const QRectF &inner)
    {
        // Every run is measured first: the total width places the line for its alignment, and the
        // tallest ascent and descent place the baseline.
        std::vector<std::pair<QFont, double>> fonts;
        double width = 0, ascent = 0, descent = 0;
        for (const Run &run : runs) {
            const QFont font = PrintFont(run.font.value_or(cellFont), m_scale);
            const QFontMetricsF fm(font, &m_device);
            const double w = fm.horizontalAdvance(run.text);
            fonts.emplace_back(font, w);
            width += w;
            ascent = std::max(ascent, fm.ascent());
            descent = std::max(descent, fm.descent());
        }
        double x = inner.left();
        if (f.horizontal == u"center"_s)
            x = inner.center().x() - width / 2;
        else if (f.horizontal == u"right"_s)
            x = inner.right() - width;
        // Centres the line box of ascent plus descent vertically in the cell.
        const double baseline = inner.center().y() + (ascent - descent) / 2;
        m_painter->setPen(Qt::black);
        for (size_t i = 0; i < runs.size(); ++i) {
            m_painter->setFont(fonts[i].first);
            m_painter->drawText(QPointF(x, baseline), runs[i].text);
            x += fonts[i].second;
        }
    }

    // The footer's sections (&L, &C, &R) with &P the page and &N the number of pages.
    void paintFooter(int page, int pages, double pageWidth, double pageHeight)
    {
        const QString &code = m_sheet.footerText;
        if (code.isEmpty())
            return;
        QString sections[3];
        // Codes other than L, C, R, P, N and & are dropped along with their ampersand; the text
        // after them stays.
        int section = 1; // text before any section code is centred
        for (qsizetype i = 0; i < code.size(); ++i) {
            if (code[i] == u'&' && i + 1 < code.size()) {
                const QChar k = code[i + 1].toUpper();
                ++i;
                if (k == u'L')
                    section = 0;
                else if (k == u'C')
                    section = 1;
                else if (k == u'R')
                    section = 2;
                else if (k == u'P')
                    sections[section] += QString::number(page);
                else if (k == u'N')
                    sections[section] += QString::number(pages);
                else if (k == u'&')
                    sections[section] += u'&';
                continue;
            }
            sections[section] += code[i];
        }
        // The footer uses the default 宋体 11 pt, scaled with the sheet.
        const QFont font = PrintFont(FontSpec{}, m_scale);
        m_painter->setFont(font);
        m_painter->setPen(Qt::black);
        // A 20-pt line ending at the footer margin above the page bottom; the three sections share
        // it, each with its own alignment.
        const double bottom = pageHeight - m_sheet.footer * 72;
        const QRectF line
            = pointsToDots(QRectF(m_sheet.left * 72, bottom - 20, pageWidth - (m_sheet.left + m_sheet.right) * 72, 20));
        const Qt::Alignment where[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        for (int s = 0; s < 3; ++s)
            if (!sections[s].isEmpty())
                m_painter->drawText(line, int(where[s] | Qt::AlignBottom), sections[s]);
    }

    const Book &m_book;
    const Sheet &m_sheet;
    QPagedPaintDevice &m_device;
    // Converts between points and the device's coordinates.
    PagePoints m_pt;
    QPainter *m_painter = nullptr;
    // The fit-to-width factor; 1 for a sheet that fits or does not ask for it.
    double m_scale = 1.0;
    std::vector<double> m_columnX; // in points, one more than columns
    // The printed rows and columns; m_columnX starts at its first column.
    Area m_area;
    std::vector<std::vector<int>> m_pages; // the rows of each page
    QImage m_image;                        // a picture sheet's image
    QSizeF m_pictureSize;                  // and its size on paper, in points
    // Both stay 1 for a cell sheet.
    int m_tilesAcross = 1, m_tilesDown = 1;
};

} // namespace

// Paper and orientation come from the first sheet only: paperSize 8 gives A3, 1 gives Letter,
// anything else A4. The page layout has no margins, because each SheetPainter places everything by
// its sheet's own margins.
QByteArray CalcBookPdfOfParts(const CalcBookParts &parts)
{
    const Book book = ReadBook(parts);
    const Sheet &first = book.sheets.front();
    const QPageSize paper(first.paperSize == 8       ? QPageSize::A3
                              : first.paperSize == 1 ? QPageSize::Letter
                                                     : QPageSize::A4);
    // The sheet's own margins place everything: the writer's page has none.
    const QPageLayout layout(paper, first.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0));
    return RenderPdf(layout, book.title.isEmpty() ? u"计算书"_s : book.title, [&book](QPagedPaintDevice &device) {
        // Every sheet on the first one's paper, the pages numbered through the book.
        std::vector<std::unique_ptr<SheetPainter>> sheets;
        int pages = 0;
        for (const Sheet &sheet : book.sheets) {
            // All painters are built before painting, so the total for &N is known when the first
            // footer is drawn; each lays out against the device's page size.
            sheets.push_back(std::make_unique<SheetPainter>(book, sheet, device));
            pages += sheets.back()->pageCount();
        }
        QPainter painter(&device);
        if (!painter.isActive())
            throw Error(u"无法在PDF页面上绘制。"_s);
        int page = 1;
        for (const auto &sheet : sheets) {
            // Page numbers continue from one sheet to the next.
            sheet->paint(painter, page, pages);
            page += sheet->pageCount();
        }
    });
}

// Drawn from the same parts as the .xlsx book, so the PDF shows what the spreadsheet would.
QByteArray BuildCalcBookPdf(const CalcBookData &data)
{
    return CalcBookPdfOfParts(BuildCalcBookParts(data));
}

} // namespace pluvenor
