/*
 * Adds a picture sheet to a book held as named xlsx parts in memory. It splices entries into three
 * parts that must already exist (the content types, the workbook's sheet list and the workbook's
 * relationships) and appends five new parts: the worksheet, its relationships, the drawing, the
 * drawing's relationships and the PNG. Relationship ids chain them together: the workbook's
 * rIdProfile points to sheet3.xml, whose rId1 points to drawing1.xml, whose rId1 points to the
 * picture. Only the drawing depends on the picture's size; every other added text is fixed.
 */
#include "book/CalcBookProfileSheet.h"

#include "common/Error.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// DrawingML lengths are English Metric Units: 36 000 to the millimetre.
constexpr double EmuPerMm = 36000;

// The picture keeps its paper size on the sheet and is printed at that size, so that the
// drawing keeps the scales it is labelled with (1:1000 along, 1:100 up by default): on A3
// landscape, the table's paper, over as many pages as it takes, with the table's margins
// and the footer "第 N 页 共 M 页".
const char *const SheetXml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetData/><pageMargins left="0.25" right="0.25" top="0.4" bottom="0.55" header="0.2" footer="0.25"/><pageSetup paperSize="8" scale="100" orientation="landscape"/><headerFooter><oddFooter>&amp;C第 &amp;P 页 共 &amp;N 页</oddFooter></headerFooter><drawing r:id="rId1"/></worksheet>)";

// Resolves the sheet's <drawing r:id="rId1"/>; the target is relative to xl/worksheets.
const char *const SheetRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/></Relationships>)";

// Resolves the drawing's a:blip r:embed="rId1" to the PNG part that AddProfileSheet stores under
// xl/media/profile1.png.
const char *const DrawingRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/profile1.png"/></Relationships>)";

// Anchors the picture at the top-left cell and writes its extent twice, in the anchor and in the
// shape transform, as EMU rounded to whole units: 420 mm × 297 mm gives cx 15120000 and cy
// 10692000. The aspect ratio is locked.
QByteArray drawingXml(const QSizeF &sizeMm)
{
    const QByteArray cx = QByteArray::number(qint64(std::llround(sizeMm.width() * EmuPerMm)));
    const QByteArray cy = QByteArray::number(qint64(std::llround(sizeMm.height() * EmuPerMm)));
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=")"
        + cx + R"(" cy=")" + cy
        + R"("/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id="2" name="纵断面图"/><xdr:cNvPicPr><a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx=")"
        + cx + R"(" cy=")" + cy
        + R"("/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>)";
}

// Puts `entry` before the closing tag of a part.
void insertBefore(std::vector<std::pair<QString, QByteArray>> &parts, const QString &name, const QByteArray &closing,
                  const QByteArray &entry)
{
    for (auto &[partName, bytes] : parts) {
        if (partName != name)
            continue;
        // The last occurrence is used, so the entry lands inside the outermost element just before
        // it closes.
        const qsizetype at = bytes.lastIndexOf(closing);
        // A matching part without the closing tag leaves the loop and reaches the same error as a
        // missing part; later parts with the same name are not tried.
        if (at < 0)
            break;
        bytes.insert(at, entry);
        return;
    }
    throw Error(u"计算书模板缺少部件 %1。"_s.arg(name));
}

} // namespace

QString CalcBookProfileSheetName()
{
    return u"纵断面图"_s;
}

void AddProfileSheet(std::vector<std::pair<QString, QByteArray>> &parts, const CalcBookPicture &picture)
{
    // The png Default covers profile1.png through its extension, and the Overrides type the new
    // sheet and drawing.
    insertBefore(
        parts, u"[Content_Types].xml"_s, "</Types>",
        R"(<Default Extension="png" ContentType="image/png"/>)"
        R"(<Override PartName="/xl/worksheets/sheet3.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>)");
    // The sheet is appended at the end of <sheets>, after every sheet already listed; its r:id
    // must equal the relationship Id added next.
    insertBefore(parts, u"xl/workbook.xml"_s, "</sheets>",
                 R"(<sheet name=")" + CalcBookProfileSheetName().toUtf8() + R"(" sheetId="3" r:id="rIdProfile"/>)");
    insertBefore(
        parts, u"xl/_rels/workbook.xml.rels"_s, "</Relationships>",
        R"(<Relationship Id="rIdProfile" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet3.xml"/>)");
    // The new parts are appended only after all three splices succeed; if a later splice throws,
    // the earlier ones stay in the parts.
    parts.emplace_back(u"xl/worksheets/sheet3.xml"_s, QByteArray(SheetXml));
    parts.emplace_back(u"xl/worksheets/_rels/sheet3.xml.rels"_s, QByteArray(SheetRels));
    parts.emplace_back(u"xl/drawings/drawing1.xml"_s, drawingXml(picture.sizeMm));
    parts.emplace_back(u"xl/drawings/_rels/drawing1.xml.rels"_s, QByteArray(DrawingRels));
    // The PNG bytes are stored as given, without any check.
    parts.emplace_back(u"xl/media/profile1.png"_s, picture.png);
}

} // namespace pluvenor
