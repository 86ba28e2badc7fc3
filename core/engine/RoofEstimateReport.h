#pragma once
#include "engine/TAllData.h"

#include <QFont>
#include <QString>
#include <functional>
#include <initializer_list>

namespace pluvenor {

class FormulaDatabase;
class PipeCatalogue;

using TextWidthFunction = std::function<int(const QString &)>;

// The main window's font (微软雅黑 9 pt where installed, else a CJK fallback), at a fixed
// pixel size so that the window and the command line measure report columns alike.
QFont MainWindowFont();
// Width in pixels of a text in the main window's font (needs a QGuiApplication).
int MainWindowTextWidth(const QString &text);

// The text followed by as many fill characters as make it at least `width` pixels wide.
QString PadToWidth(const QString &text, int width, QChar fill, const TextWidthFunction &textWidth);

// Sizes riser, outlet or estimate pipe, suspended pipe or ditch for the flows in `d` and
// appends the parameter block, the flow lines and the sizing to the report.
void WriteRoofEstimateReport(TAllData &d, QString &report, int mode, FormulaDatabase &db,
                             const PipeCatalogue &catalogue, const TextWidthFunction &textWidth);

// Throws the out-of-range error when a value would not print as a number in a report
// (reports round to at most three decimals, so a value whose rounding overflows counts).
void RequireReportable(std::initializer_list<double> values);
// Throws when an intensity (L/s·ha) is not positive: no pipe is sized for it.
void RequirePositiveIntensity(double q);

// The short flow report of an intensity read from the tabulated intensities.
void WriteLookupFlowReport(const TAllData &d, QString &report, double q, const TextWidthFunction &textWidth);

} // namespace pluvenor
