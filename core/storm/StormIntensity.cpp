/*
 * Turns the main window's storm calculation into point intensities and Chicago storms.
 * IntensityOfModel runs CalculateStorm once for a P and t, using the model's network-mode inputs,
 * and sorts the outcome into a StormIntensityPoint. ModelStormIntensity wraps that call as a
 * function, which the table code and ChicagoStormOfModel use. ChicagoFormulaOf refits the formula
 * used at t = T as A/(t + b)^n, and MakeChicagoStorm turns that into blocks. The title, basis and
 * caption functions build text from the model or from these results.
 */
#include "storm/StormIntensity.h"

#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "engine/StormEngine.h"
#include "formula/FormulaChoice.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

StormIntensityPoint IntensityOfModel(StormCalcModel &m, double P, double t)
{
    // The sewer line's calculation of one segment: the place, the formula list and the
    // "only the main formula" option as the window holds them, P and t as given. Its two
    // boxes of its own (t1, default slope) get valid numbers, whatever the window holds.
    StormInputs in = m.calculationInputs(ModeNetwork);
    in.box(Box::StormTime) = 10;
    in.box(Box::HengGuanPoDu) = 3;
    in.segment.returnPeriod = P;
    in.segment.duration = t;
    in.segment.areaM2 = 10000; // 1 ha, ψ 1: only the intensity is read
    in.segment.runoff = 1;
    const StormResult r = CalculateStorm(in, m.db, m.catalogue());

    StormIntensityPoint point;
    // An engine error keeps the engine's own message and leaves noFormula false, so
    // StormTableMessages lists it separately. Any other outcome that is not Ok, or Ok without a
    // formula, counts as no formula for this P and t.
    if (r.outcome == StormOutcome::CalcError || r.outcome == StormOutcome::InputError) {
        point.message = r.message;
        return point;
    }
    if (r.outcome != StormOutcome::Ok || !r.formula) {
        point.noFormula = true;
        point.message = u"没有适用于重现期P=%1年、降雨历时t=%2分钟的暴雨强度公式"_s.arg(GeneralNumberText(P),
                                                                                        GeneralNumberText(t));
        return point;
    }
    point.computed = true;
    point.q = r.intensityLsha;
    point.iMin = r.intensityMmMin;
    point.iH = r.intensityMmH;
    // A tabulated point keeps its three intensities but stores no formula, so ChicagoFormulaOf
    // rejects it.
    if (r.formula->kind == FormulaKind::Tabulated) {
        // The city's intensity table: q without a formula.
        point.tabulated = true;
        point.formulaText = u"按%1-%2暴雨强度表直接查表"_s.arg(r.record.Province, r.record.City);
        return point;
    }
    point.formula = r.formula->formula;
    point.formulaText = r.formula->formula.A_显示公式;
    point.source = r.formula->formula.A_source.trimmed();
    return point;
}

} // namespace

StormIntensityFunction ModelStormIntensity(StormCalcModel &model)
{
    // The lambda holds a reference to the model, so each call sees the place and formula choice as
    // they stand at that call, not as they stood when the function was made.
    return [&model](double P, double t) { return IntensityOfModel(model, P, t); };
}

ChicagoFormula ChicagoFormulaOf(const StormIntensityPoint &atT, double T)
{
    if (!atT.computed)
        throw Error(atT.message);
    if (atT.tabulated || !atT.formula)
        throw Error(u"芝加哥雨型需要暴雨强度公式，该城市的暴雨强度是直接查表所得"_s);
    namespace Bits = FormulaTypeBits;
    const TFormulaObject &f = *atT.formula;
    // A formula has the required form only when its a1 is other than "@" and its type carries
    // Style1 or Style2. Any other formula is refused before b and n are read.
    const bool fractionForm = f.a1.trimmed() != u"@"_s && (f.Formula_Type & (Bits::Style1 | Bits::Style2));
    if (!fractionForm)
        throw Error(u"芝加哥雨型需要形如i=A/(t+b)^n的暴雨强度公式，所用公式%1不是这种形式"_s.arg(atT.formulaText));
    ChicagoFormula c;
    c.b = RequireDecimal(f.b.trimmed());
    c.n = RequireDecimal(f.n.trimmed());
    // A is fitted so that the Chicago formula gives the program's own intensity at t = T. Example:
    // i(T) = 0.5 mm/min, T = 90, b = 10, n = 0.8 gives A = 0.5·100^0.8 ≈ 19.9.
    c.A = atT.iMin * std::pow(T + c.b, c.n);
    if (!std::isfinite(c.A) || !(c.A > 0))
        throw Error(OutOfRangeMessage());
    return c;
}

ModelChicagoStorm ChicagoStormOfModel(StormCalcModel &model, double P, const ChicagoInputs &inputs)
{
    ModelChicagoStorm result;
    result.atT = ModelStormIntensity(model)(P, inputs.duration);
    result.formula = ChicagoFormulaOf(result.atT, inputs.duration);
    result.storm = MakeChicagoStorm(result.formula, inputs);
    return result;
}

QString IdfTitle(const QString &province, const QString &city)
{
    return u"%1-%2 暴雨强度曲线"_s.arg(province, city);
}

QString ChicagoTitle(const QString &province, const QString &city, double P, double T)
{
    return u"%1-%2 芝加哥雨型 P=%3年 T=%4min"_s.arg(province, city, GeneralNumberText(P), GeneralNumberText(T));
}

QString StormBasisText(StormCalcModel &model)
{
    if (model.SelectedProvince.isEmpty() || model.SelectedCity.isEmpty())
        return u"请先在主窗口选择省份和城市"_s;
    const QString place = model.SelectedProvince + u'-' + model.SelectedCity;
    // While the automatic choice is in effect, no single formula is named, since the engine picks
    // one for each P and t. The "only the main formula" option skips this branch and falls through
    // to the selected list entry.
    if (model.db.autoCity(model.SelectedProvince, model.SelectedCity) && !model.showMainFormulaOnly)
        return place + u"：按重现期P和降雨历时t自动选择公式"_s;
    // An index outside the list, or an entry without a formula, reads as no formula selected.
    if (model.formulaIndex >= 0 && model.formulaIndex < model.formulaItems.size()
        && model.formulaItems[model.formulaIndex].formula) {
        // BuildFormulaTexts runs on a local copy, so the model's formula list is not written to.
        TFormulaObject copy = *model.formulaItems[model.formulaIndex].formula;
        BuildFormulaTexts(copy);
        return place + u"："_s + copy.A_显示公式;
    }
    return place + u"：没有选定公式"_s;
}

QString ChicagoCaption(const StormIntensityPoint &atT, const ChicagoFormula &formula, double P,
                       const ChicagoInputs &inputs, const ChicagoStorm &storm)
{
    QString text = u"暴雨强度公式："_s + atT.formulaText;
    if (!atT.source.isEmpty())
        text += u"（出处："_s + atT.source + u"）"_s;
    text += u"\n芝加哥雨型：i=A/(t+b)^n (mm/min)，A=%1，b=%2，n=%3；P=%4年，T=%5min，Δt=%6min，r=%7；总雨量%8mm"_s.arg(
        FormatCoefficient(formula.A), GeneralNumberText(formula.b), GeneralNumberText(formula.n), GeneralNumberText(P),
        GeneralNumberText(inputs.duration), GeneralNumberText(inputs.step), GeneralNumberText(inputs.peak),
        FormatFixed(storm.totalMm, 3));
    return text;
}

} // namespace pluvenor
