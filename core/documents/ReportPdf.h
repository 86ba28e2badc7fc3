#pragma once
#include <QByteArray>
#include <QDate>
#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace pluvenor {

class StormCalcModel;
class UserInterface;

// The step-by-step report of modes 1–3 as a printed page shows it: the page header
// (program, place, formula and its source, date) and the report text.
struct PrintedReport {
    QString program; // product name and version
    QString place;   // "province-city" of the calculation
    QString formula; // display text of the formula the calculation used, or empty
    QString formulaSource;
    QString date; // yyyy-MM-dd
    QString text; // the report as the window shows it, lines ended by "\r\n" or "\n"
    // The measure the report's columns were padded with (pixels of the window's font).
    // The printed page puts each column where this measure puts it, in whatever font
    // the page uses.
    std::function<int(const QString &)> textWidth;
};

// The report of the model's last calculation, dated `date`.
PrintedReport PrintedReportOf(const StormCalcModel &model, const QDate &date = QDate::currentDate());

// 打印 and 导出PDF serve the report of modes 1–3 once it holds text.
bool ReportIsPrintable(const StormCalcModel &model);

// The page layout a printed report starts from: A4 portrait, 20 mm left, 15 mm elsewhere.
QPageLayout ReportPageLayout();

// The header lines of the printed report, top to bottom.
QStringList ReportHeaderLines(const PrintedReport &report);

// Draws the report on the device's pages, as many as it takes (a printer or a PDF writer,
// in whatever page layout it has): the header on every page, the footer
// "第 N 页 共 M 页". Lines wider than the page are drawn smaller, all of them alike, so
// that the columns stay aligned.
void PaintReport(QPagedPaintDevice &device, const PrintedReport &report);

// The report as a PDF file (A4 portrait).
QByteArray BuildReportPdf(const PrintedReport &report);

// Writes the report as a PDF file, whole; Error naming the file when it fails.
void WriteReportPdf(const QString &path, const PrintedReport &report);

// The proposed name of 导出PDF's save dialog and its file types (the program's
// "description|pattern" form).
QString ReportPdfProposedName(const QString &province, const QString &city);
QString ReportPdfFileFilter();

// 导出PDF...: asks for the file name through `askFileName(proposedName, filter)` (an
// empty answer cancels), adds ".pdf" when the name lacks it, writes the file and reports a
// failure through `ui`. Returns the written file, or an empty text.
QString ExportReportPdf(const PrintedReport &report, const QString &province, const QString &city, UserInterface &ui,
                        const std::function<QString(const QString &, const QString &)> &askFileName);

} // namespace pluvenor
