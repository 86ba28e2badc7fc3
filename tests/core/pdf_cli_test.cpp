// PDF files from the command line: report --pdf beside the printed report, and the
// calculation book as PDF from network calc --book and network book -o, read back with
// pdftotext and compared with what the same command prints.
#include "common/BuildSettings.h"
#include "common/Version.h"
#include "network/NetworkFile.h"
#include "support/Files.h"
#include "support/NetworkTestSupport.h"
#include "support/PdfText.h"
#include "support/Run.h"

#include <QDate>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QStringList NonEmptySqueezedLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n'))
        if (!squeezed(line).isEmpty())
            lines << squeezed(line);
    return lines;
}

const QStringList kReport
    = {u"report"_s, u"--mode"_s, u"1"_s, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s, u"--F"_s, u"500"_s};

} // namespace

TEST(PdfCli, ReportPdfHoldsThePrintedReportUnderItsHeader)
{
    TempDir dir;
    const QString pdf = dir.filePath(u"报告.pdf"_s);
    const QString before = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const CliRun r = cli(kReport + QStringList{u"--pdf"_s, pdf});
    const QString after = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(pdfInfo(pdf).pages, 1);
    const QStringList page = NonEmptySqueezedLines(pdfText(pdf));
    ASSERT_GE(page.size(), 5);
    // Tianjin's formula 1 and its source, as the report itself names them.
    const QStringList header
        = {squeezed(BuildSettings::ProductName() + ProgramVersion), u"地区：天津-天津日期："_s + before,
           u"暴雨强度公式：q=2141(1+0.7562lgP)/(t+9.6093)^0.6893(L/s.ha)"_s,
           u"公式出处：天津市地方标准DB/T29-236-2016，2016年"_s};
    QStringList expected = header;
    if (page.value(1).endsWith(after))
        expected[1] = u"地区：天津-天津日期："_s + after; // the run went past midnight
    expected += NonEmptySqueezedLines(r.out);
    expected << u"第1页共1页"_s;
    EXPECT_EQ(page, expected);
    EXPECT_TRUE(page.contains(u"=1*1*515.372*500/10000=25.77(L/s)"_s));
}

TEST(PdfCli, ReportPdfFailuresAreSaid)
{
    TempDir dir;
    // A folder of the name is not replaced: exit 1, the report still printed.
    const QString folder = dir.filePath(u"folder.pdf"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    CliRun r = cli(kReport + QStringList{u"--pdf"_s, folder});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(u"出错：无法写入文件“%1”"_s.arg(folder))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"25.77(L/s)"_s));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // An invalid input writes no PDF.
    const QString pdf = dir.filePath(u"r.pdf"_s);
    r = cli(kReport + QStringList{u"--P"_s, u"-1"_s, u"--pdf"_s, pdf});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST(PdfCli, NetworkBooksAsPdfShowTheCalculatedTable)
{
    TempDir dir;
    NetworkTable t;
    addRow(t, {30, 0.10, 3, 0.65, u"HDPE双壁波纹管"_s, u"3.0"_s});
    addRow(t, {45, 0.15, 3, 0.70, u"矩形明沟 n=0.013"_s, u"3.0"_s, 20, u"0.4"_s});
    const QString table = dir.filePath(u"线.txt"_s);
    writeFile(table, WriteNetworkFileBytes(t));
    const QStringList place = {u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};

    // calc prints the calculated table tab-separated: headings, the segments, two totals.
    const CliRun printed = cli(QStringList{u"network"_s, u"calc"_s, table} + place);
    ASSERT_EQ(printed.code, 0) << printed.err.toStdString();
    const QStringList rows = lines(printed.out);
    ASSERT_GE(rows.size(), 3);

    const QString calculated = dir.filePath(u"算.txt"_s);
    CliRun r
        = cli(QStringList{u"network"_s, u"calc"_s, table, u"-o"_s, calculated, u"--book"_s, dir.filePath(u"书.PDF"_s)}
              + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli(QStringList{u"network"_s, u"book"_s, calculated, u"-o"_s, dir.filePath(u"表.pdf"_s)} + place);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    for (const QString &name : {u"书.pdf"_s, u"表.pdf"_s}) {
        const QString pdf = dir.filePath(name);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name.chopped(4) + u".xlsx"_s)));
        ASSERT_EQ(pdfInfo(pdf).pages, 2) << name.toStdString(); // the table and 设计校核
        const QString text = squeezed(pdfText(pdf, u"-raw"_s));
        EXPECT_TRUE(text.contains(u"地区:天津-天津"_s)) << name.toStdString();
        EXPECT_TRUE(text.contains(u"暴雨强度公式:q=2141(1+0.7562lgP)/(t+9.6093)^0.6893"_s));
        // Each segment's row as calc printed it, cell after cell; the sheet shows a pipe's
        // inner diameter with one decimal (the table has "220", the page "220.0").
        for (qsizetype i = 1; i <= 2; ++i) {
            QStringList cells = rows[i].split(u'\t');
            ASSERT_EQ(cells.size(), 21); // the table's 20 columns and 校核
            bool number = false;
            if (const double inner = cells[15].toDouble(&number); number)
                cells[15] = QString::number(inner, 'f', 1);
            EXPECT_TRUE(text.contains(squeezed(cells.join(QString()))))
                << rows[i].toStdString() << " in " << name.toStdString();
        }
        EXPECT_TRUE(text.contains(u"第1页共2页"_s));
        EXPECT_TRUE(text.endsWith(u"第2页共2页"_s));
    }
}
