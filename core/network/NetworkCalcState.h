#pragma once
#include "network/NetworkCalc.h"

#include <QString>
#include <optional>

namespace pluvenor {

// Whether the table stands as its last 初算/复算 left it, with the main window's settings
// of now. The window shows the status over the grid and greys the rows from greyFromRow.
struct NetworkCalcState {
    bool needsCalculation = false; // false also for an empty table
    int greyFromRow = 0;           // 0: no row greyed (nothing calculated yet, or all current)
    QString status;                // why, as a sentence; empty when nothing is needed
};
NetworkCalcState NetworkCalcStateOf(const NetworkTable &table, const NetworkCalcSettings &now);

// The line over the grid: the status with what to do ("…，请初算或复算。"); empty when the
// table needs nothing.
QString NetworkCalcStatusLine(const NetworkCalcState &state);

// The question of 输出结果 on such a table, answered with "初算", "复算" or "取消".
QString RecalculateBeforeBookQuestion(const NetworkCalcState &state);
const QStringList &RecalculateBeforeBookButtons();

// The message that refuses a book whose segment's intensity does not follow from the
// formula and P given.
QString IntensityDisagreesMessage(const QString &segment);

// Checks each segment's intensity cell (column 7) against what the driver gives for the
// segment's concentration time (column 5) and P — `returnPeriod` when given, else the
// segment's own (column 4) — within the cell's rounding. When every segment agrees the
// table's record is rebuilt from the driver (formula, P and place of each segment) and an
// empty text is returned; else the message naming the first segment that disagrees, and
// the record is left as it was.
QString CheckNetworkIntensities(NetworkTable &table, NetworkDriver &driver, std::optional<double> returnPeriod);

} // namespace pluvenor
