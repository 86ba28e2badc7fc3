// The printed report of modes 1–3: its PDF read back with pdftotext (the header, every line
// of the report in order, the page footer), columns where the window's padding puts them,
// pages enough for a long report, and 导出PDF's dialog, names and failures.
#include "documents/ReportPdf.h"

#include "common/Error.h"
#include "support/Files.h"
#include "support/PdfText.h"
#include "support/Recorders.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <vector>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ten window pixels a character: the padding below is counted by hand with it.
int TenPerCharacter(const QString &s)
{
    return int(s.size()) * 10;
}

PrintedReport Report(const QString &text)
{
    PrintedReport r;
    r.program = u"Pluvenor 暴雨强度计算 2.17"_s;
    r.place = u"天津-天津"_s;
    r.formula = u"q=2141(1+0.7562lgP)/(t+9.6093)^0.6893 (L/s.ha)"_s;
    r.formulaSource = u"天津市地方标准 DB/T 29-236-2016"_s;
    r.date = u"2026-12-17"_s;
    r.text = text;
    r.textWidth = TenPerCharacter;
    return r;
}

const QStringList kHeader
    = {u"Pluvenor暴雨强度计算2.17"_s, u"地区：天津-天津日期：2026-12-17"_s,
       u"暴雨强度公式：q=2141(1+0.7562lgP)/(t+9.6093)^0.6893(L/s.ha)"_s, u"公式出处：天津市地方标准DB/T29-236-2016"_s};

// The non-empty lines of a page as pdftotext lays them out, without blanks.
QStringList PageLines(const QString &pdf, int page)
{
    QStringList lines;
    for (const QString &line : pdfText(pdf, u"-layout"_s, page, page).split(u'\n'))
        if (!squeezed(line).isEmpty())
            lines << squeezed(line);
    return lines;
}

QString WritePdf(const TempDir &dir, const PrintedReport &report, const QString &name = u"r.pdf"_s)
{
    const QString path = dir.filePath(name);
    WriteReportPdf(path, report);
    return path;
}

// Millimetres of the page's left margin, in points.
constexpr double kLeftMargin = 20 / 25.4 * 72;

} // namespace

TEST(ReportPdf, PageHasHeaderEveryReportLineAndFooter)
{
    TempDir dir;
    const QString pdf = WritePdf(dir,
                                 Report(u"计算过程：\r\n"
                                        "  重现期 P = 5年          降雨历时 t = 5分钟\r\n"
                                        "\r\n"
                                        "[流量计算]\r\n"
                                        "  总雨水流量Q = 1*1*515.372*500/10000 = 25.77(L/s)\r\n"
                                        "\r\n\r\n"_s));
    const PdfInfo info = pdfInfo(pdf);
    EXPECT_EQ(info.pages, 1);
    // A4 portrait: 210 × 297 mm.
    EXPECT_NEAR(info.width, 595.3, 0.5);
    EXPECT_NEAR(info.height, 841.9, 0.5);
    const QStringList expected = kHeader
        + QStringList{u"计算过程："_s, u"重现期P=5年降雨历时t=5分钟"_s, u"[流量计算]"_s,
                      u"总雨水流量Q=1*1*515.372*500/10000=25.77(L/s)"_s, u"第1页共1页"_s};
    EXPECT_EQ(PageLines(pdf, 1), expected);
}

TEST(ReportPdf, ColumnsStandWhereTheWindowPutsThem)
{
    // Each second column starts 140 window pixels in (105 pt on paper) after blanks counted
    // for its line, whatever the widths of the letters before it are in the printer's font.
    TempDir dir;
    const QString pdf = WritePdf(dir,
                                 Report(u"  a1          甲\r\n"
                                        "  WWWWWWWW    乙\r\n"
                                        "  iiiiiiii    丙=1\r\n"_s));
    int found = 0;
    for (const PdfWord &w : pdfWords(pdf, 1))
        if (w.text.startsWith(u"甲"_s) || w.text.startsWith(u"乙"_s) || w.text.startsWith(u"丙"_s)) {
            ++found;
            EXPECT_NEAR(w.xMin, kLeftMargin + 140 * 0.75, 0.5) << w.text.toStdString();
        }
    EXPECT_EQ(found, 3);
}

TEST(ReportPdf, WideLinesAreDrawnSmallerAndKeepTheirColumns)
{
    // 1200 window pixels are 900 pt, far wider than the 510 pt between the margins.
    TempDir dir;
    const QString wide = QString(100, u'x') + QString(20, u' ');
    const QString pdf = WritePdf(dir, Report(wide + u"甲\r\n"_s + u"y"_s + QString(119, u' ') + u"乙\r\n"_s));
    const PdfInfo info = pdfInfo(pdf);
    std::vector<double> columns;
    for (const PdfWord &w : pdfWords(pdf, 1)) {
        EXPECT_LE(w.xMax, info.width - 15 / 25.4 * 72 + 0.5) << w.text.toStdString();
        if (w.text == u"甲"_s || w.text == u"乙"_s)
            columns.push_back(w.xMin);
    }
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_NEAR(columns[0], columns[1], 0.5);
    EXPECT_TRUE(PageLines(pdf, 1).contains(QString(100, u'x') + u"甲"_s));
}

TEST(ReportPdf, LongReportTakesPagesEachWithHeaderAndFooter)
{
    TempDir dir;
    QString text;
    QStringList expected;
    for (int i = 1; i <= 150; ++i) {
        text += u"  第%1行    值 = %1\r\n"_s.arg(i);
        expected << u"第%1行值=%1"_s.arg(i);
    }
    const QString pdf = WritePdf(dir, Report(text));
    const int pages = pdfInfo(pdf).pages;
    EXPECT_GE(pages, 3); // about 60 lines of 9 pt fit on a page
    QStringList body;
    for (int p = 1; p <= pages; ++p) {
        const QStringList lines = PageLines(pdf, p);
        ASSERT_GE(lines.size(), kHeader.size() + 1);
        EXPECT_EQ(lines.mid(0, kHeader.size()), kHeader) << "page " << p;
        EXPECT_EQ(lines.last(), u"第%1页共%2页"_s.arg(p).arg(pages));
        body += lines.mid(kHeader.size(), lines.size() - kHeader.size() - 1);
    }
    EXPECT_EQ(body, expected);
}

TEST(ReportPdf, ExportAsksNamesWritesAndReports)
{
    TempDir dir;
    const PrintedReport report = Report(u"计算过程：\r\n  Q = 25.77(L/s)\r\n"_s);
    const auto answer = [](const QString &name) { return [name](const QString &, const QString &) { return name; }; };
    { // Nothing calculated: a note, and no dialog.
        RecordingUi ui;
        bool asked = false;
        EXPECT_TRUE(
            ExportReportPdf(Report(u"  \r\n"_s), u"天津"_s, u"天津"_s, ui, [&](const QString &, const QString &) {
                asked = true;
                return QString();
            }).isEmpty());
        EXPECT_FALSE(asked);
        EXPECT_EQ(ui.messages, QStringList{u"提示|没有计算过程可以输出！"_s});
    }
    { // The dialog's proposal; cancel writes nothing.
        RecordingUi ui;
        QString proposed, filter;
        EXPECT_TRUE(ExportReportPdf(report, u"广东"_s, u"广州"_s, ui, [&](const QString &p, const QString &f) {
                        proposed = p;
                        filter = f;
                        return QString();
                    }).isEmpty());
        EXPECT_EQ(proposed, u"广东-广州 计算过程.pdf"_s);
        EXPECT_EQ(filter, u"PDF文件（*.pdf）|*.pdf|所有文件（*.*）|*.*"_s);
        EXPECT_TRUE(ui.messages.isEmpty());
    }
    { // ".pdf" is added unless the name has it, in any case.
        const struct {
            QString chosen, written;
        } cases[] = {{u"a"_s, u"a.pdf"_s}, {u"b.txt"_s, u"b.txt.pdf"_s}, {u"C.PDF"_s, u"C.PDF"_s}};
        for (const auto &c : cases) {
            RecordingUi ui;
            EXPECT_EQ(ExportReportPdf(report, u"天津"_s, u"天津"_s, ui, answer(dir.filePath(c.chosen))),
                      dir.filePath(c.written));
            EXPECT_TRUE(ui.messages.isEmpty());
            EXPECT_TRUE(readFile(dir.filePath(c.written)).startsWith("%PDF-")) << c.written.toStdString();
            EXPECT_EQ(PageLines(dir.filePath(c.written), 1).mid(kHeader.size(), 2),
                      (QStringList{u"计算过程："_s, u"Q=25.77(L/s)"_s}));
        }
    }
    { // A folder of the name is never replaced: the error names the file.
        RecordingUi ui;
        const QString folder = dir.filePath(u"folder.pdf"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(ExportReportPdf(report, u"天津"_s, u"天津"_s, ui, answer(folder)).isEmpty());
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].startsWith(u"错误|出错：无法写入文件“%1”："_s.arg(folder)))
            << ui.messages[0].toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    { // A second export replaces the first file whole.
        RecordingUi ui;
        const QString path = dir.filePath(u"again.pdf"_s);
        writeFile(path, "old");
        EXPECT_EQ(ExportReportPdf(report, u"天津"_s, u"天津"_s, ui, answer(path)), path);
        EXPECT_TRUE(readFile(path).startsWith("%PDF-"));
        EXPECT_TRUE(readFile(path).trimmed().endsWith("%%EOF"));
    }
}
