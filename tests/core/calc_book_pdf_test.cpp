// The calculation book as PDF: every text of the sheet read back with pdftotext in the
// order the page draws it (title block, headings, cells in their number formats, footer),
// the page layout of the sheet (A4 landscape, one page wide, the headings again on every
// page, rows per page), and the book's name and writer choosing PDF by the extension.
#include "book/CalcBook.h"
#include "book/CalcBookPdf.h"

#include "support/Files.h"
#include "support/PdfText.h"
#include "support/Recorders.h"

#include "support/Run.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

CalcBookData Book(const QList<QStringList> &rows)
{
    CalcBookData d;
    d.rows = rows;
    d.province = u"天津"_s;
    d.city = u"天津"_s;
    d.formulaText = u"q=2141(1+0.7562lgP)/(t+9.6093)^0.6893"_s;
    d.returnPeriods = u"3"_s;
    d.defaultMaterial = u"HDPE双壁波纹管"_s;
    return d;
}

QString WritePdf(const TempDir &dir, const CalcBookData &data, const QString &name = u"书.pdf"_s)
{
    const QString path = dir.filePath(name);
    WriteCalcBook(path, data);
    return path;
}

// The sheet 设计校核 of a line where every segment passes, as its page prints it.
const QString kPassedChecksPage
    = u"设计校核（GB50014-2021《室外排水设计标准》）管段编号校核项目数值限值条文结果说明各管段均通过校核。"_s;

// The title block as the sheet prints it (rows 1 to 12), blanks left out.
const QString kTitleBlock = u"排水管道计算表"
                            "工程名称:"
                            "编制单位:编制日期:年月设计:校对:审核:"
                            "一、雨水计算：雨水设计参数:默认重现期P(年):P=3年"
                            "管道连接方式:管道规格按本地区市场供应情况定,圆管最大直径(毫米):"
                            "地区:天津-天津管材:HDPE双壁波纹管"
                            "暴雨强度公式:q=2141(1+0.7562lgP)/(t+9.6093)^0.6893"
                            "径流系数：按不同地面组合情况计算确定综合径流系数计算结果:重力自流状态计算"_s;
// Row 13, the column headings A to T.
const QString kHeadings = u"设计管段编号管长L（米）本段汇水面积（公顷）转输汇水面积（公顷）重现期（年）"
                          "汇流时间t=t1+t2（分钟）管内流动时间t2=L/V（分钟）暴雨强度（升/秒·公顷）综合径流系数Ψ"
                          "平均径流系数Ψ单位面积径流量q（升/秒·公顷）附加流量（升/秒）设计流量Q（升/秒）管道材质"
                          "设计管径（沟宽m）内径mm（沟宽×水深m）管道坡度I（‰）计算流速V（米/秒）"
                          "排水能力Q'（升/秒）管道坡降I*L（m）校核"_s;

QStringList Row(int i)
{
    return {u"%1-%2"_s.arg(i).arg(i + 1),
            u"30.00"_s,
            u"0.1000"_s,
            u"0.0000"_s,
            u"3.0"_s,
            u"10.000"_s,
            u"0.556"_s,
            u"325.12"_s,
            u"0.650"_s,
            u"0.650"_s,
            u"211.33"_s,
            u"0.00"_s,
            u"31.70"_s,
            u"HDPE双壁波纹管"_s,
            u"dn300"_s,
            u"294.0"_s,
            u"3.0"_s,
            u"0.90"_s,
            u"63.640"_s,
            u"0.090"_s};
}

} // namespace

TEST(CalcBookPdf, PageShowsTheSheetsTextsInTheirFormats)
{
    TempDir dir;
    const QList<QStringList> rows = {
        Row(1),
        // A ditch: its width stays text as typed, width × depth is text.
        {u"2-3"_s,    u"45.50"_s,   u"0.2000"_s, u"0.1000"_s, u"3.0"_s,    u"10.556"_s, u"0.700"_s,
         u"318.50"_s, u"0.800"_s,   u"0.736"_s,  u"234.42"_s, u"5.00"_s,   u"87.06"_s,  u"矩形明沟 n=0.013"_s,
         u"0.4"_s,    u"0.4×0.5"_s, u"2.0"_s,    u"0.95"_s,   u"95.000"_s, u"0.091"_s},
        // Numbers in other forms show in the column's format: B 0.00, C and D 0.0000,
        // E 0.0, F 0.000, a negative fall in brackets; an empty cell shows nothing.
        {u"3-4"_s,   u"30"_s,   u"0.15"_s, u"0"_s,   u"3"_s,     u"10"_s,   u"0.5"_s,
         u"300"_s,   u"0.65"_s, u"0.65"_s, u"200"_s, u""_s,      u"31.7"_s, u"PVC-U排水管"_s,
         u"dn315"_s, u"300"_s,  u"3"_s,    u"0.9"_s, u"63.64"_s, u"-0.05"_s},
    };
    const QString pdf = WritePdf(dir, Book(rows));
    const PdfInfo info = pdfInfo(pdf);
    EXPECT_EQ(info.pages, 2); // the table and the sheet 设计校核
    // A4 landscape: 297 × 210 mm.
    EXPECT_NEAR(info.width, 841.9, 0.5);
    EXPECT_NEAR(info.height, 595.3, 0.5);
    // The three materials the rows use, in their order.
    const QString expected
        = QString(kTitleBlock).replace(u"管材:HDPE双壁波纹管"_s, u"管材:HDPE双壁波纹管、矩形明沟n=0.013、PVC-U排水管"_s)
        + kHeadings
        + u"1-230.000.10000.00003.010.0000.556325.120.6500.650211.330.0031.70HDPE双壁波纹管"
          "dn300294.03.00.9063.6400.090"_s
        + u"2-345.500.20000.10003.010.5560.700318.500.8000.736234.425.0087.06矩形明沟n=0.013"
          "0.40.4×0.52.00.9595.0000.091"_s
        + u"3-430.000.15000.00003.010.0000.500300.000.6500.650200.0031.70PVC-U排水管"
          "dn315300.03.00.9063.640(0.050)"_s
        + u"第1页共2页"_s + kPassedChecksPage + u"第2页共2页"_s;
    EXPECT_EQ(squeezed(pdfText(pdf, u"-raw"_s)).toStdString(), expected.toStdString());
}

TEST(CalcBookPdf, LongBookRepeatsTheHeadingsAndCountsItsPages)
{
    // One page wide: columns A to U (the table's 20 and 校核) are 183.875 + 9.125 = 193
    // character widths of 5.25 pt, 1013.25 pt, and 841.9 − 2 × 18 = 805.9 pt lie between the
    // margins: everything is drawn at 0.7954.
    // Between the top (0.4 in) and bottom (0.55 in) margins: 595.3 − 68.4 = 526.9 pt.
    // Page 1: title block 20.25 + 11 × 14.25 + 45 = 222 pt → 176.6 pt, data rows
    // 14.25 pt → 11.33 pt: (526.9 − 176.6) / 11.33 = 30.9, 30 rows. Later pages: the
    // headings 45 pt → 35.8 pt, (526.9 − 35.8) / 11.33 = 43.3, 43 rows. 80 segments: 30,
    // 43 and 7 rows; then the page of the sheet 设计校核.
    TempDir dir;
    QList<QStringList> rows;
    for (int i = 1; i <= 80; ++i)
        rows << Row(i);
    const QString pdf = WritePdf(dir, Book(rows));
    ASSERT_EQ(pdfInfo(pdf).pages, 4);
    const int firstRow[] = {1, 31, 74, 81};
    for (int p = 1; p <= 3; ++p) {
        const QString text = squeezed(pdfText(pdf, u"-raw"_s, p, p));
        QString expected = p == 1 ? kTitleBlock + kHeadings : kHeadings;
        for (int i = firstRow[p - 1]; i < firstRow[p]; ++i)
            expected += squeezed(Row(i).join(QString()));
        expected += u"第%1页共4页"_s.arg(p);
        EXPECT_EQ(text.toStdString(), expected.toStdString()) << "page " << p;
    }
    EXPECT_EQ(squeezed(pdfText(pdf, u"-raw"_s, 4, 4)), kPassedChecksPage + u"第4页共4页"_s);
}

// The book's other sheets follow the table as in the workbook: the findings of the design
// checks, one line each, and the profile's picture at its size on pages of its own.
TEST(CalcBookPdf, FindingsAndProfileFollowTheTable)
{
    TempDir dir;
    CalcBookData data = Book({Row(1)});
    data.findings = {{u"1-2"_s, u"最小流速"_s, u"0.60m/s"_s, u"≥0.75m/s"_s, u"5.2.7"_s, u"警告"_s, u"流速偏低"_s},
                     {u"1-2"_s, u"满流能力"_s, u"39.56L/s"_s, u"≤28.371L/s"_s, u"5.2.4"_s, u"错误"_s, u"应加大管径"_s}};
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&png, "PNG"));
    data.profile = {png.data(), QSizeF(400, 100)};
    const QString pdf = WritePdf(dir, data);
    // The picture at its size on paper, 400 × 100 mm, over pages of 841.9 − 2 × 18 = 805.9 pt
    // (284.3 mm) across and 595.3 − 68.4 = 526.9 pt (185.9 mm) down: two pages.
    ASSERT_EQ(pdfInfo(pdf).pages, 4);
    EXPECT_EQ(squeezed(pdfText(pdf, u"-raw"_s, 2, 2)),
              u"设计校核（GB50014-2021《室外排水设计标准》）管段编号校核项目数值限值条文结果说明"
              "1-2最小流速0.60m/s≥0.75m/s5.2.7警告流速偏低1-2满流能力39.56L/s≤28.371L/s5.2.4错误应加大管径"
              "第2页共4页"_s);
    // Each picture page: the footer, and one image of its piece of the picture at 1 pixel to
    // the millimetre, 25.4 pixels to the inch: the picture keeps its scale.
    const struct {
        int page;
        double pixelsAcross;
    } pieces[] = {{3, 284.3}, {4, 400 - 284.3}};
    for (const auto &piece : pieces) {
        EXPECT_EQ(squeezed(pdfText(pdf, u"-raw"_s, piece.page, piece.page)), u"第%1页共4页"_s.arg(piece.page));
        const QString page = QString::number(piece.page);
        const CliRun images = runProgram(u"pdfimages"_s, {u"-list"_s, u"-f"_s, page, u"-l"_s, page, pdf});
        ASSERT_EQ(images.code, 0) << images.err.toStdString();
        const QStringList listed = images.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(listed.size(), 3) << images.out.toStdString(); // two heading lines and the image
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi …
        const QStringList fields = listed[2].simplified().split(u' ');
        EXPECT_NEAR(fields.value(3).toDouble(), piece.pixelsAcross, 1.0) << listed[2].toStdString();
        EXPECT_EQ(fields.value(4), u"100"_s) << listed[2].toStdString();
        EXPECT_NEAR(fields.value(12).toDouble(), 25.4, 1.0) << listed[2].toStdString();
        EXPECT_NEAR(fields.value(13).toDouble(), 25.4, 1.0) << listed[2].toStdString();
    }
}

TEST(CalcBookPdf, ThePdfExtensionChoosesThePdfBook)
{
    const struct {
        QString chosen, target;
    } cases[] = {
        {u"/d/book.pdf"_s, u"/d/book.pdf"_s},
        {u"/d/Book.PDF"_s, u"/d/Book.pdf"_s},
        {u"/d/book.pdf.txt"_s, u"/d/book.pdf.xlsx"_s},
        {u"/d/pdf"_s, u"/d/pdf.xlsx"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalcBookTargetName(c.chosen), c.target) << c.chosen.toStdString();

    // 输出结果 with a .pdf name writes the PDF book; an old book of the name is replaced.
    TempDir dir;
    writeFile(dir.filePath(u"线.pdf"_s), "old book");
    RecordingUi ui;
    const QString written = ExportCalcBook(Book({Row(1)}), ui,
                                           [&](const QString &, const QString &) { return dir.filePath(u"线.PDF"_s); });
    EXPECT_EQ(written, dir.filePath(u"线.pdf"_s));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(readFile(written).startsWith("%PDF-"));
    EXPECT_TRUE(squeezed(pdfText(written, u"-raw"_s)).contains(squeezed(Row(1).join(QString()))));
}
