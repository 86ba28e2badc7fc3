// The calculation book's second sheet, 纵断面图: the profile picture at its paper size, read
// back by openpyxl (Debian python3-openpyxl) with every warning an error, and its package
// parts by Python's zipfile.
#include "book/CalcBook.h"
#include "profile/ProfileDrawing.h"
#include "profile/ProfileFile.h"
#include "support/Files.h"
#include "support/Run.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

const char *const bookReader = R"PY(
import json, sys, warnings, zipfile, re
warnings.simplefilter("error")
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
z = zipfile.ZipFile(sys.argv[1])
drawing = z.read("xl/drawings/drawing1.xml").decode()
ws = wb.worksheets[2]
setup = {"paperSize": str(ws.page_setup.paperSize), "orientation": ws.page_setup.orientation,
         "scale": str(ws.page_setup.scale), "fitToPage": bool(ws.sheet_properties.pageSetUpPr and
                                                             ws.sheet_properties.pageSetUpPr.fitToPage),
         "footer": ws.oddFooter.center.text or ""}
print(json.dumps({"sheets": wb.sheetnames, "first": wb.worksheets[0]["A14"].value, "setup": setup,
                  "png": z.read("xl/media/profile1.png").hex(),
                  "ext": [int(v) for v in re.search(r'<xdr:ext cx="(\d+)" cy="(\d+)"', drawing).groups()]}))
)PY";

} // namespace

TEST(ProfileBook, ItsSheetHoldsThePicture)
{
    ProfilePath path;
    path.manholes = {{u"Y1"_s, 0, 10.5, std::nullopt, 9.2}, {u"Y2"_s, 120, 10.4, 8.84, std::nullopt}};
    path.segments = {{120, 0.6, 3, 9.2, 8.84, u"DN600"_s}};
    const ProfileDrawing drawing = LayoutProfile(path);
    CalcBookData data;
    data.rows = {QStringList{u"1-2"_s, u"120.00"_s}};
    data.province = u"天津"_s;
    data.city = u"天津"_s;
    data.profile.png = ProfileFileBytes(drawing, ProfileFileFormat::Png);
    data.profile.sizeMm = ProfilePaperSize(drawing);

    test::TempDir dir;
    const QString book = dir.filePath(u"计算书.xlsx"_s);
    test::writeFile(book, BuildCalcBook(data));
    const test::CliRun python
        = test::runProgram(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(bookReader), book}, {.timeoutMs = 60000});
    ASSERT_EQ(python.code, 0) << python.err.toStdString();
    const QJsonObject got = QJsonDocument::fromJson(python.out.toUtf8()).object();
    // After the table and the sheet of the design checks.
    EXPECT_EQ(got.value(u"sheets"_s).toArray().at(2).toString(), u"纵断面图"_s);
    EXPECT_EQ(got.value(u"sheets"_s).toArray().size(), 3);
    EXPECT_EQ(got.value(u"first"_s).toString(), u"1-2"_s);
    EXPECT_EQ(QByteArray::fromHex(got.value(u"png"_s).toString().toLatin1()), data.profile.png);
    // The paper with its 10 mm margins: 45 + 120 + 10 = 175 mm across; the table, the gap,
    // the graph from 7.00 to 12.00 m at 1:100 and the title, 120 + 10 + 50 + 16 = 196 mm
    // high. 36 000 EMU to the millimetre.
    const QJsonArray ext = got.value(u"ext"_s).toArray();
    EXPECT_EQ(ext.at(0).toInteger(), 195 * 36000);
    EXPECT_EQ(ext.at(1).toInteger(), 216 * 36000);
    // Printed at that size, so that the drawing keeps the scales it is labelled with: not
    // fitted to a page but at 100 % on A3 landscape (paper code 8), over as many pages as it
    // takes, each counted as the table's are.
    const QJsonObject setup = got.value(u"setup"_s).toObject();
    EXPECT_FALSE(setup.value(u"fitToPage"_s).toBool());
    EXPECT_TRUE(setup.value(u"scale"_s).toString() == u"100"_s || setup.value(u"scale"_s).toString() == u"None"_s)
        << setup.value(u"scale"_s).toString().toStdString();
    EXPECT_EQ(setup.value(u"paperSize"_s).toString(), u"8"_s);
    EXPECT_EQ(setup.value(u"orientation"_s).toString(), u"landscape"_s);
    EXPECT_EQ(setup.value(u"footer"_s).toString(), u"第 &P 页 共 &N 页"_s);
}
