#pragma once
#include "storm/ChicagoStorm.h"
#include "storm/StormTable.h"

#include <QSize>
#include <QString>
#include <memory>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace pluvenor {

// IDF curves: one curve per return period over the table's durations (cells without
// intensity left out), the duration axis logarithmic or linear, units on both axes.
std::unique_ptr<QChart> MakeIdfChart(const StormTable &table, IntensityUnit unit, bool logTime, const QString &title);

// The hyetograph: the blocks as bars (mm/h, left axis) and the cumulative depth (mm, right
// axis) over the minutes of the storm.
std::unique_ptr<QChart> MakeHyetographChart(const ChicagoStorm &storm, const ChicagoInputs &inputs,
                                            const QString &title);

// The caption of the IDF picture: the formulas used with their sources.
QString IdfCaption(const StormTable &table);

// True for a picture name the charts are saved as: .png, .svg or .pdf, any case.
bool IsChartPictureName(const QString &path);

// Saves the chart with its caption (lines under the chart) as PNG, SVG or PDF by the name's
// extension, whole or not at all. Returns an empty string when written, else why not.
[[nodiscard]] QString SaveChartPicture(std::unique_ptr<QChart> chart, const QString &caption, const QString &path,
                                       QSize size = QSize(1000, 640));

} // namespace pluvenor
