#include "documents/ReportPdf.h"

#include "calc/RoofEstimateReport.h"
#include "calc/StormCalcModel.h"
#include "common/BuildSettings.h"
#include "common/Error.h"
#include "common/UserInterface.h"
#include "common/Version.h"
#include "documents/PdfPages.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// The window shows the report in a 9 pt font (12 pixels at 96 dpi): a pixel of its
// measure is 0.75 pt on paper.
constexpr double kPointsPerWindowPixel = 0.75;
constexpr double kBodyPointSize = 9.0;
constexpr double kHeaderPointSize = 9.0;
constexpr double kProgramPointSize = 10.5;
constexpr double kGapPoints = 6.0;

// A piece of a report line and where the window's padding puts it, in window pixels.
struct Piece {
    QString text;
    double x = 0;
};

// The report pads its columns with blanks up to a width measured in the window's font. A
// run of two or more blanks (or the blanks a line starts with) is such padding: the text
// after it starts a piece of its own at the place the window shows it.
std::vector<Piece> PiecesOf(const QString &line, const std::function<int(const QString &)> &textWidth)
{
    std::vector<Piece> pieces;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype start = i;
        while (start < n && line[start] == u' ')
            ++start;
        if (start >= n)
            break;
        qsizetype end = start;
        while (end < n && !(line[end] == u' ' && (end + 1 >= n || line[end + 1] == u' ')))
            ++end;
        pieces.push_back({line.mid(start, end - start), double(textWidth ? textWidth(line.left(start)) : 0)});
        i = end;
    }
    return pieces;
}

QFont BodyFont(double pointSize)
{
    QFont font;
    font.setFamilies(PrintFontFamilies(MainWindowFont().families().value(0)) + MainWindowFont().families());
    font.setPointSizeF(pointSize);
    return font;
}

QFont HeaderFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies(PrintFontFamilies());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// One report line placed on paper: its pieces with their x in device dots.
struct PlacedLine {
    std::vector<std::pair<QString, double>> pieces;
};

// Places every line at the given scale of the window's measure; returns the rightmost
// edge reached. A piece never starts before the end of the one to its left (a printer
// font wider than the window's keeps a blank between them).
double PlaceLines(const std::vector<std::vector<Piece>> &lines, const QFont &font, QPaintDevice &device,
                  double dotsPerWindowPixel, std::vector<PlacedLine> &placed)
{
    const QFontMetricsF fm(font, &device);
    const double blank = fm.horizontalAdvance(u' ');
    double right = 0;
    placed.clear();
    placed.reserve(lines.size());
    for (const std::vector<Piece> &line : lines) {
        PlacedLine p;
        double end = -blank;
        for (const Piece &piece : line) {
            const double x = std::max(piece.x * dotsPerWindowPixel, end + blank);
            p.pieces.emplace_back(piece.text, x);
            end = x + fm.horizontalAdvance(piece.text);
        }
        right = std::max(right, end);
        placed.push_back(std::move(p));
    }
    return right;
}

} // namespace

PrintedReport PrintedReportOf(const StormCalcModel &model, const QDate &date)
{
    PrintedReport r;
    r.program = BuildSettings::ProductName() + u' ' + ProgramVersion;
    r.place = model.AllData.Province + u'-' + model.AllData.City;
    if (const TFormulaObject *f = model.CurrentFormula) {
        r.formula = f->A_显示公式.trimmed();
        r.formulaSource = f->A_source.trimmed();
    }
    r.date = date.toString(u"yyyy-MM-dd"_s);
    r.text = model.memo;
    r.textWidth = model.textWidth;
    return r;
}

bool ReportIsPrintable(const StormCalcModel &model)
{
    return model.mode >= ModeRoofSingle && model.mode <= ModeEstimate && !model.memo.trimmed().isEmpty();
}

QPageLayout ReportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 15),
                       QPageLayout::Millimeter);
}

QStringList ReportHeaderLines(const PrintedReport &report)
{
    QStringList lines{report.program, u"地区：%1    日期：%2"_s.arg(report.place, report.date)};
    if (!report.formula.isEmpty())
        lines << u"暴雨强度公式：%1"_s.arg(report.formula);
    if (!report.formulaSource.isEmpty())
        lines << u"公式出处：%1"_s.arg(report.formulaSource);
    return lines;
}

void PaintReport(QPagedPaintDevice &device, const PrintedReport &report)
{
    QPainter painter(&device);
    if (!painter.isActive())
        throw Error(u"无法在打印页面上绘制。"_s);
    const PagePoints pt(device);
    const double width = device.width(), height = device.height();

    // The header, wrapped to the page's width, the same on every page.
    const QStringList headerLines = ReportHeaderLines(report);
    std::vector<std::pair<QFont, QRectF>> header;
    double headerHeight = 0;
    for (qsizetype i = 0; i < headerLines.size(); ++i) {
        const QFont font = i == 0 ? HeaderFont(kProgramPointSize, true) : HeaderFont(kHeaderPointSize, false);
        const QRectF box = QFontMetricsF(font, &device)
                               .boundingRect(QRectF(0, headerHeight, width, height), Qt::TextWordWrap, headerLines[i]);
        header.emplace_back(font, QRectF(0, headerHeight, width, box.height()));
        headerHeight += box.height();
    }
    const double ruleY = headerHeight + pt(kGapPoints / 2);
    const double bodyTop = headerHeight + pt(kGapPoints);

    const QFont footerFont = HeaderFont(kHeaderPointSize, false);
    const double footerHeight = QFontMetricsF(footerFont, &device).height();
    const double bodyBottom = height - footerHeight - pt(kGapPoints);

    // The report's lines, without the blank ones it ends with.
    QStringList lines = QString(report.text).replace(u"\r\n"_s, u"\n"_s).split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    std::vector<std::vector<Piece>> pieces;
    pieces.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        pieces.push_back(PiecesOf(line, report.textWidth));

    // Lines wider than the page make the whole text smaller, so that columns stay where
    // the window shows them.
    std::vector<PlacedLine> placed;
    double scale = 1.0;
    QFont body = BodyFont(kBodyPointSize);
    const double right = PlaceLines(pieces, body, device, pt(kPointsPerWindowPixel), placed);
    if (right > width) {
        scale = std::max(0.5, width / right * 0.98);
        body = BodyFont(kBodyPointSize * scale);
        PlaceLines(pieces, body, device, pt(kPointsPerWindowPixel) * scale, placed);
    }
    const QFontMetricsF bodyMetrics(body, &device);
    const double lineHeight = bodyMetrics.lineSpacing();
    const int perPage = std::max(1, int(std::floor((bodyBottom - bodyTop) / lineHeight)));
    const int pages = std::max(1, int((placed.size() + size_t(perPage) - 1) / size_t(perPage)));

    for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !device.newPage())
            throw Error(u"无法开始新的一页。"_s);
        for (qsizetype i = 0; i < headerLines.size(); ++i) {
            painter.setFont(header[size_t(i)].first);
            painter.drawText(header[size_t(i)].second, Qt::TextWordWrap, headerLines[i]);
        }
        painter.setPen(QPen(Qt::black, pt(0.5)));
        painter.drawLine(QPointF(0, ruleY), QPointF(width, ruleY));

        painter.setFont(body);
        const size_t first = size_t(page - 1) * size_t(perPage);
        const size_t last = std::min(placed.size(), first + size_t(perPage));
        for (size_t i = first; i < last; ++i) {
            const double baseline = bodyTop + double(i - first) * lineHeight + bodyMetrics.ascent();
            for (const auto &[text, x] : placed[i].pieces)
                painter.drawText(QPointF(x, baseline), text);
        }

        painter.setFont(footerFont);
        painter.drawText(QRectF(0, height - footerHeight, width, footerHeight), Qt::AlignHCenter | Qt::AlignBottom,
                         PageNumberText(page, pages));
    }
}

QByteArray BuildReportPdf(const PrintedReport &report)
{
    return RenderPdf(ReportPageLayout(), u"计算过程"_s,
                     [&report](QPagedPaintDevice &device) { PaintReport(device, report); });
}

void WriteReportPdf(const QString &path, const PrintedReport &report)
{
    WritePdfFile(path, BuildReportPdf(report));
}

QString ReportPdfProposedName(const QString &province, const QString &city)
{
    return u"%1-%2 计算过程.pdf"_s.arg(province, city);
}

QString ReportPdfFileFilter()
{
    return u"PDF文件（*.pdf）|*.pdf|所有文件（*.*）|*.*"_s;
}

QString ExportReportPdf(const PrintedReport &report, const QString &province, const QString &city, UserInterface &ui,
                        const std::function<QString(const QString &, const QString &)> &askFileName)
{
    if (report.text.trimmed().isEmpty()) {
        ui.showMessage(MessageKind::Information, u"提示"_s, u"没有计算过程可以输出！"_s);
        return {};
    }
    const QString chosen = askFileName(ReportPdfProposedName(province, city), ReportPdfFileFilter());
    if (chosen.isEmpty())
        return {};
    const QString target = PdfTargetName(chosen);
    try {
        WriteReportPdf(target, report);
    } catch (const Error &e) {
        ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return {};
    }
    return target;
}

} // namespace pluvenor
