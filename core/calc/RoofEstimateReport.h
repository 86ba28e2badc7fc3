#pragma once
#include "calc/TAllData.h"

#include <QFont>
#include <QString>
#include <functional>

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

// The short flow report of an intensity read from the tabulated intensities.
void WriteLookupFlowReport(const TAllData &d, QString &report, double q, const TextWidthFunction &textWidth);

} // namespace pluvenor
