#pragma once
#include "storm/StormIntensity.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pluvenor {

enum class IntensityUnit { Lsha, MmMin, MmH };

// "L/s.ha", "mm/min", "mm/h" (as the command line and the unit box write them).
std::optional<IntensityUnit> ParseIntensityUnit(const QString &text);
QString IntensityUnitText(IntensityUnit unit);
// Decimals of a table cell: 2 for L/s·ha, 3 for mm/min, 1 for mm/h.
int IntensityUnitDecimals(IntensityUnit unit);
double IntensityIn(const StormIntensityPoint &point, IntensityUnit unit);

// The intensity table (暴雨强度查算表) over return periods P and durations t.
struct StormTable {
    QList<double> P, t;
    std::vector<StormIntensityPoint> cells; // row by row: t[0] with every P, then t[1], …

    const StormIntensityPoint &cell(qsizetype ti, qsizetype pi) const { return cells[size_t(ti * P.size() + pi)]; }
};

StormTable MakeStormTable(const StormIntensityFunction &intensity, const QList<double> &P, const QList<double> &t);

// Header "历时min" and the P values, then one line per t: t and its intensities rounded to
// the unit's decimals; a cell without intensity reads "-".
QString StormTableText(const StormTable &table, IntensityUnit unit, QChar separator = QChar(u'\t'));

// The table as a CSV file: UTF-8 with a byte-order mark, the lines of StormTableText.
QByteArray StormTableCsv(const StormTable &table, IntensityUnit unit);

// The formulas the table used, each once in order of first use: display text, then
// "（出处：…）" when it has a source.
QStringList StormTableFormulas(const StormTable &table);
// The reasons of cells without intensity, each once. The cells no formula covers make one
// line per set of return periods: "没有适用于降雨历时t=5、10、15分钟的暴雨强度公式" when no
// P of those durations has one, else "没有适用于重现期P=50、100年、降雨历时t=…分钟的…".
QStringList StormTableMessages(const StormTable &table);

// A list of positive numbers "2,3,5" (blanks allowed around each); nullopt when one is not a
// number box text or not greater than 0, or when the list is empty.
std::optional<QList<double>> ParseNumberList(const QString &text);

// The most values a list of the table takes: 100 × 100 cells are computed in well under a
// second, where 3000 × 3000 took minutes and gigabytes.
constexpr int MaxStormTableValues = 100;
// Reads one list of the table (label: StormTableLabelP() or StormTableLabelT()); the error
// text ("出错：[重现期P]数值有误，请检查！", or that it holds more than MaxStormTableValues),
// empty when good.
QString ReadStormTableList(const QString &text, const QString &label, QList<double> &values);

// Default lists of the table and the curves.
QString DefaultStormTableP();
QString DefaultStormTableT();
// The two lists' box labels, as their error texts name them.
QString StormTableLabelP();
QString StormTableLabelT();

} // namespace pluvenor
