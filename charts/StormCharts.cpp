/*
 * Builds Qt Charts pictures of storm data and writes them to files. MakeIdfChart draws one line
 * series per return period of a StormTable against duration. MakeHyetographChart draws a Chicago
 * storm's blocks as a filled outline on one axis and its cumulative depth on a second axis. Both
 * charts get their look from StyleChart and their value ranges from SetNiceRange. SaveChartPicture
 * takes ownership of such a chart and places it in a local scene. It paints the chart with a
 * wrapped caption below onto a PNG image, an SVG generator or a PDF page, all held in memory, and
 * only then writes the bytes to the path in one call.
 */
#include "StormCharts.h"

#include "common/FileWrite.h"
#include "common/NumberText.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTextDocument>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Gives both charts the same look: the title is bold at 1.2 times the theme's size, the legend
// sits on the right (the hyetograph moves it to the bottom afterwards) and the corners are square.
void StyleChart(QChart &chart, const QString &title)
{
    chart.setTitle(title);
    QFont font = chart.titleFont();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    chart.setTitleFont(font);
    chart.legend()->setAlignment(Qt::AlignRight);
    chart.setBackgroundRoundness(0);
}

// A value axis whose top is a round number above the largest value.
void SetNiceRange(QValueAxis &axis, double maximum)
{
    // The 8% headroom keeps the top point off the frame before rounding: a maximum of 100 gives
    // 108, which applyNiceNumbers then widens to a round top. A maximum of zero or less gives the
    // range 0 to 1, so the axis never has an empty range.
    axis.setRange(0, maximum > 0 ? maximum * 1.08 : 1);
    axis.applyNiceNumbers();
}

} // namespace

// The axes are added to the chart before any series exists, because Qt Charts needs both the axis
// and the series in the chart before attachAxis can join them.
std::unique_ptr<QChart> MakeIdfChart(const StormTable &table, IntensityUnit unit, bool logTime, const QString &title)
{
    auto chart = std::make_unique<QChart>();
    StyleChart(*chart, title);
    QAbstractAxis *timeAxis = nullptr;
    if (logTime) {
        // Base 10 with eight minor ticks marks 2 to 9 inside each decade; %g prints 5 and 120
        // without trailing zeros.
        auto *axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setMinorTickCount(8);
        axis->setLabelFormat(u"%g"_s);
        timeAxis = axis;
    } else {
        auto *axis = new QValueAxis;
        axis->setLabelFormat(u"%g"_s);
        timeAxis = axis;
    }
    timeAxis->setTitleText(u"降雨历时 t (min)"_s);
    auto *valueAxis = new QValueAxis;
    valueAxis->setTitleText(u"暴雨强度 (%1)"_s.arg(IntensityUnitText(unit)));
    valueAxis->setLabelFormat(u"%g"_s);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);

    // tMin and tMax cover only durations that have a computed cell. `any` records whether they
    // hold real values yet, so the first point seeds both instead of being compared against 0.
    double tMin = 0, tMax = 0, vMax = 0;
    bool any = false;
    for (qsizetype pi = 0; pi < table.P.size(); ++pi) {
        auto *series = new QLineSeries;
        series->setName(u"P=%1年"_s.arg(GeneralNumberText(table.P[pi])));
        series->setPointsVisible(true);
        // The theme repeats its colours after five series; seven return periods need more.
        static const QColor palette[]
            = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
               QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
               QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf)};
        // The index wraps around the ten colours, so an eleventh return period reuses the first
        // colour.
        QPen pen(palette[pi % std::size(palette)]);
        pen.setWidthF(2);
        series->setPen(pen);
        for (qsizetype ti = 0; ti < table.t.size(); ++ti) {
            const StormIntensityPoint &c = table.cell(ti, pi);
            // Uncomputed cells are skipped, so the line joins the remaining durations of that
            // period directly and the skipped durations stay out of the axis ranges.
            if (!c.computed)
                continue;
            const double v = IntensityIn(c, unit);
            series->append(table.t[ti], v);
            tMin = any ? std::min(tMin, table.t[ti]) : table.t[ti];
            tMax = any ? std::max(tMax, table.t[ti]) : table.t[ti];
            vMax = std::max(vMax, v);
            any = true;
        }
        chart->addSeries(series);
        series->attachAxis(timeAxis);
        series->attachAxis(valueAxis);
    }
    // With no computed cell at all the axes still need a valid range; the log axis in particular
    // cannot start at 0, so 1 to 10 gives it one decade.
    if (!any) {
        tMin = 1;
        tMax = 10;
    }
    if (logTime) {
        // A little room on both sides; the labels stand at the powers of ten in between.
        timeAxis->setRange(tMin / 1.25, tMax * 1.25);
    } else {
        // The linear axis always starts at 0, whatever tMin is: durations of 5 to 120 give an axis
        // of 0 to 120, while the log axis would span 4 to 150.
        timeAxis->setRange(0, tMax);
    }
    SetNiceRange(*valueAxis, vMax);
    return chart;
}

// The time axis spans exactly inputs.duration. The two value axes are scaled only after the series
// are built, from the peak intensity and from the storm total.
std::unique_ptr<QChart> MakeHyetographChart(const ChicagoStorm &storm, const ChicagoInputs &inputs,
                                            const QString &title)
{
    auto chart = std::make_unique<QChart>();
    StyleChart(*chart, title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *timeAxis = new QValueAxis;
    timeAxis->setTitleText(u"时间 (min)"_s);
    timeAxis->setLabelFormat(u"%g"_s);
    timeAxis->setRange(0, inputs.duration);
    auto *rainAxis = new QValueAxis;
    rainAxis->setTitleText(u"雨强 (mm/h)"_s);
    rainAxis->setLabelFormat(u"%g"_s);
    auto *depthAxis = new QValueAxis;
    depthAxis->setTitleText(u"累计雨量 (mm)"_s);
    depthAxis->setLabelFormat(u"%g"_s);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(rainAxis, Qt::AlignLeft);
    chart->addAxis(depthAxis, Qt::AlignRight);

    // The bars: each block drawn from 0 up to its intensity and down again, so that the
    // outline separates the blocks.
    auto *upper = new QLineSeries;
    auto *lower = new QLineSeries;
    double peak = 0;
    for (const RainBlock &b : storm.blocks) {
        // Each block adds four points: up at its start, across its top and down at its end. With
        // step 5 and a block at 10 of 60 mm/h this gives (10,0), (10,60), (15,60), (15,0), so the
        // outline drops to 0 between neighbouring blocks.
        const double end = b.start + inputs.step;
        upper->append(b.start, 0);
        upper->append(b.start, b.intensityMmH);
        upper->append(end, b.intensityMmH);
        upper->append(end, 0);
        peak = std::max(peak, b.intensityMmH);
    }
    // The lower boundary is a flat line at 0 across the whole duration, and the area is filled
    // between it and the outline.
    lower->append(0, 0);
    lower->append(inputs.duration, 0);
    auto *bars = new QAreaSeries(upper, lower);
    // An area series does not own its boundary lines.
    upper->setParent(bars);
    // Parenting both lines to the area series ties their lifetime to it, so they are deleted along
    // with the chart.
    lower->setParent(bars);
    bars->setName(u"雨强 (mm/h)"_s);
    bars->setColor(QColor(0x4f, 0x81, 0xbd));
    bars->setBorderColor(QColor(0x24, 0x40, 0x62));
    chart->addSeries(bars);
    bars->attachAxis(timeAxis);
    bars->attachAxis(rainAxis);

    auto *cumulative = new QLineSeries;
    cumulative->setName(u"累计雨量 (mm)"_s);
    // The line starts at (0,0) and puts each block's running total at the block's end, where that
    // depth has been reached.
    cumulative->append(0, 0);
    for (const RainBlock &b : storm.blocks)
        cumulative->append(b.start + inputs.step, b.cumulativeMm);
    QPen pen(QColor(0xc0, 0x50, 0x4d));
    pen.setWidthF(2.5);
    cumulative->setPen(pen);
    chart->addSeries(cumulative);
    cumulative->attachAxis(timeAxis);
    cumulative->attachAxis(depthAxis);

    SetNiceRange(*rainAxis, peak);
    // The rain and depth axes are scaled independently, so their ticks need not line up.
    SetNiceRange(*depthAxis, storm.totalMm);
    return chart;
}

// Returns an empty string when the table used no formula, which makes SaveChartPicture add no
// caption height. One formula gets its heading and formula run on; several get a heading line
// followed by one formula per line.
QString IdfCaption(const StormTable &table)
{
    const QStringList formulas = StormTableFormulas(table);
    if (formulas.isEmpty())
        return QString();
    return (formulas.size() == 1 ? u"暴雨强度公式："_s : u"所用暴雨强度公式：\n"_s) + formulas.join(u'\n');
}

bool IsChartPictureName(const QString &path)
{
    // Only the text after the last dot counts, lowercased, so "Chart.PNG" is accepted and
    // "chart.png.bak" is not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"png"_s || suffix == u"svg"_s || suffix == u"pdf"_s;
}

namespace {

// Draws the chart at the top of `target` and the caption under it.
void Paint(QPainter &painter, QGraphicsScene &scene, const QRectF &chartRect, QTextDocument &caption, double captionTop)
{
    // The white fill under chart and caption is the only background the SVG and PDF outputs get.
    // The source and target rectangles are equal, so the scene is drawn one to one in picture
    // units.
    painter.fillRect(QRectF(0, 0, chartRect.width(), captionTop + caption.size().height()), Qt::white);
    scene.render(&painter, chartRect, chartRect);
    painter.save();
    // The 20-unit offset pairs with the caption width of size.width() - 40, which leaves a 20-unit
    // margin on each side.
    painter.translate(20, captionTop);
    caption.drawContents(&painter);
    painter.restore();
}

} // namespace

QString SaveChartPicture(std::unique_ptr<QChart> chart, const QString &caption, const QString &path, QSize size)
{
    // The extension is checked before any drawing, so a wrong name fails without any rendering
    // work.
    if (!IsChartPictureName(path))
        return u"图片文件应为.png、.svg或.pdf格式"_s;
    QGraphicsScene scene;
    // After release the scene owns the chart and deletes it when the local scene is destroyed on
    // return, including the early error returns.
    QChart *c = chart.release();
    scene.addItem(c); // the scene owns it from here
    // The chart geometry and the scene rectangle both equal the requested size, so rendering
    // chartRect draws exactly the chart.
    c->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));

    QTextDocument text;
    // The caption takes the family of the chart's title font at the default size, and a default
    // QFont when that family is empty.
    text.setDefaultFont(c->titleFont().family().isEmpty() ? QFont() : QFont(c->titleFont().family()));
    text.setTextWidth(size.width() - 40);
    text.setPlainText(caption);
    const double captionTop = size.height();
    // The picture height is the chart height plus, for a non-empty caption, its laid-out height
    // and 10 units of bottom margin, rounded up: 640 + 38.5 + 10 gives 689.
    const QSize whole(size.width(), int(std::ceil(captionTop + (caption.isEmpty() ? 0 : text.size().height() + 10))));
    const QRectF chartRect(QPointF(0, 0), QSizeF(size));

    // Every format is encoded into memory first, and a failed PNG encoding returns before
    // WriteWholeFile, so the file at path is left untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"png"_s) {
        QImage image(whole, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before image.save, so all drawing has reached the
            // image when it is encoded.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            Paint(painter, scene, chartRect, text, captionTop);
        }
        if (!image.save(&buffer, "PNG"))
            return u"无法生成PNG图片"_s;
    } else if (suffix == u"svg"_s) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(whole);
        svg.setViewBox(QRect(QPoint(0, 0), whole));
        svg.setTitle(c->title());
        // This painter ends with the branch, which finishes the SVG output into the buffer before
        // buffer.close().
        QPainter painter(&svg);
        painter.setRenderHint(QPainter::Antialiasing);
        Paint(painter, scene, chartRect, text, captionTop);
    } else {
        QPdfWriter pdf(&buffer);
        // At 96 dpi, a page sized in points to the picture's pixel counts is wider in device
        // pixels than the picture: 1000 points give about 1333 pixels.
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QSizeF(whole), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(c->title());
        QPainter painter(&pdf);
        painter.setRenderHint(QPainter::Antialiasing);
        // Points of the page against pixels of the picture.
        const double scale = pdf.width() / double(whole.width());
        // Stretches the picture to the page width; for the default width the factor is about 1333
        // / 1000, or 1.33.
        painter.scale(scale, scale);
        Paint(painter, scene, chartRect, text, captionTop);
    }
    buffer.close();
    // The bytes reach the disk in one call, and its message, empty on success, becomes the result.
    return WriteWholeFile(path, bytes);
}

} // namespace pluvenor
