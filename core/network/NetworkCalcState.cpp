/*
 * Works out whether the network table needs a new calculation. It first compares the settings
 * recorded at the last calculation with the current ones, then looks at the first row not standing
 * as calculated, then at deleted segments. The resulting state feeds the status line and the
 * question asked before the book is written. CheckNetworkIntensities compares every row's
 * intensity cell with what the driver computes now, and records each row's basis only when all
 * rows agree.
 */
#include "network/NetworkCalcState.h"

#include "common/NumberText.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
QString segmentOf(const NetworkTable &table, int row)
{
    const QString text = table.cell(row, ColSegment).trimmed();
    // An empty segment cell falls back to SegmentNumber(row), so every message still names a
    // segment.
    return text.isEmpty() ? SegmentNumber(row) : text;
}
} // namespace

NetworkCalcState NetworkCalcStateOf(const NetworkTable &table, const NetworkCalcSettings &now)
{
    NetworkCalcState state;
    // An empty table gets the default state: no calculation needed and no status text.
    if (table.IsNetworkEmpty())
        return state;
    const std::optional<NetworkCalcSettings> &then = table.calcSettings();
    if (!then) {
        state.needsCalculation = true;
        state.status = u"表格尚未初算或复算"_s;
        return state;
    }
    QStringList changed;
    // A settings change outranks any row-level state and greys the whole table from row 1.
    if (then->province != now.province || then->city != now.city)
        changed << u"城市"_s;
    if (then->formula != now.formula)
        changed << u"公式"_s;
    if (then->t1 != now.t1)
        changed << u"地面集水t1"_s;
    if (then->byInner != now.byInner)
        changed << u"“按内径计算”"_s;
    if (!changed.isEmpty()) {
        state.needsCalculation = true;
        state.greyFromRow = 1;
        state.status = u"上次计算后%1已改变"_s.arg(changed.join(u'、'));
        return state;
    }
    // The first row not standing as calculated; for example, 3 calculated rows of 5 greys from row
    // 4.
    const int row = table.calculatedRows() + 1;
    if (row <= table.rowCount()) {
        state.needsCalculation = true;
        state.greyFromRow = row;
        state.status = u"管段“%1”起（灰色）在上次计算后有改动或未算完"_s.arg(segmentOf(table, row));
    } else if (table.segmentDeletedSinceCalculation()) {
        state.needsCalculation = true;
        state.status = u"上次计算后删除了管段，总长度和总面积未重新计算"_s;
    }
    return state;
}

QString NetworkCalcStatusLine(const NetworkCalcState &state)
{
    return state.needsCalculation ? state.status + u"，请初算或复算。"_s : QString();
}

QString RecalculateBeforeBookQuestion(const NetworkCalcState &state)
{
    return state.status + u"，计算书会与表中的数字不符。"_s + u"\r\n"_s + u"先初算还是复算，再输出结果？"_s;
}

const QStringList &RecalculateBeforeBookButtons()
{
    static const QStringList buttons = {u"初算"_s, u"复算"_s, u"取消"_s};
    return buttons;
}

QString IntensityDisagreesMessage(const QString &segment)
{
    return u"管段\""_s + segment + u"\"的暴雨强度与所选公式不符，请先初算或复算"_s;
}

QString CheckNetworkIntensities(NetworkTable &table, NetworkDriver &driver, std::optional<double> returnPeriod)
{
    std::vector<SegmentBasis> used;
    for (int r = 1; r <= table.rowCount(); ++r) {
        const QString segment = segmentOf(table, r);
        // A given returnPeriod replaces each row's own return-period cell.
        const std::optional<double> P = returnPeriod ? returnPeriod : ParseDecimal(table.cell(r, ColRepeatYear));
        const std::optional<double> t = ParseDecimal(table.cell(r, ColConcTime));
        const QString cellText = table.cell(r, ColIntensity).trimmed();
        const std::optional<double> cell = ParseDecimal(cellText);
        if (!P || !t || !cell)
            return IntensityDisagreesMessage(segment);
        // Only the intensity is compared; one hectare of runoff coefficient 1 keeps the
        // driver's flow checks content whatever the row's own area.
        const NetworkDriver::SegmentIntensity run = driver.intensityFor({*P, *t, 10000, 1});
        if (!run.computed)
            return run.message.isEmpty() ? IntensityDisagreesMessage(segment)
                                         : u"管段\""_s + segment + u'"' + run.message;
        // The cell holds q rounded to its own decimals: half a unit of its last place.
        const qsizetype dot = cellText.indexOf(u'.');
        // "123.45" gives 2 decimals and "12." gives 0; the tolerance for q≈123.45 is then 0.005
        // plus about 1.2e-7.
        const int decimals = dot < 0 ? 0 : int(cellText.size() - dot - 1);
        const double q = run.intensityLsha;
        const double tolerance = 0.5 * std::pow(10.0, -decimals) + 1e-9 * std::max(1.0, std::fabs(q));
        if (!(std::fabs(q - *cell) <= tolerance))
            return IntensityDisagreesMessage(segment);
        used.push_back(run.basis);
    }
    // This is reached only when every row agreed, so a failed check leaves the recorded
    // calculation untouched.
    table.beginCalculation(driver.calcSettings());
    for (int r = 1; r <= int(used.size()); ++r)
        table.recordSegment(r, used[size_t(r - 1)]);
    return QString();
}

} // namespace pluvenor
