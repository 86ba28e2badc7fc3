#include "storm/StormIntensity.h"

#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "formula/FormulaChoice.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// What a calculation of the model writes besides its result; put back after each point.
struct ModelSnapshot {
    explicit ModelSnapshot(StormCalcModel &m)
        : model(m), allData(m.AllData), calcProcessText(m.CalcProcessText), memo(m.memo), panel(m.panel),
          formulaItems(m.formulaItems), formulaIndex(m.formulaIndex), mode(m.mode), edits(m.edits),
          currentFormula(m.CurrentFormula), workFormula(m.WorkFormula), suppressCalc(m.SuppressCalc),
          sink(m.driverErrorSink)
    {
        // The calculation writes P and t into the calculation text of the formula it uses.
        for (const auto &f : m.CityFormulas)
            cityFormulas.push_back(*f);
    }
    ~ModelSnapshot()
    {
        model.AllData = allData;
        model.CalcProcessText = calcProcessText;
        model.memo = memo;
        model.panel = panel;
        model.formulaItems = formulaItems;
        model.formulaIndex = formulaIndex;
        model.mode = mode;
        model.edits = edits;
        model.CurrentFormula = currentFormula;
        model.WorkFormula = workFormula;
        model.SuppressCalc = suppressCalc;
        model.driverErrorSink = sink;
        for (size_t i = 0; i < cityFormulas.size() && i < model.CityFormulas.size(); ++i)
            *model.CityFormulas[i] = cityFormulas[i];
    }
    ModelSnapshot(const ModelSnapshot &) = delete;
    ModelSnapshot &operator=(const ModelSnapshot &) = delete;

    StormCalcModel &model;
    const TAllData allData;
    const QString calcProcessText, memo;
    const FormulaPanelState panel;
    const QList<FormulaItem> formulaItems;
    const int formulaIndex, mode;
    const std::array<QString, BoxCount> edits;
    TFormulaObject *const currentFormula;
    const TFormulaObject workFormula;
    const bool suppressCalc;
    QString *const sink;
    std::vector<TFormulaObject> cityFormulas;
};

StormIntensityPoint IntensityOfModel(StormCalcModel &m, double P, double t)
{
    const ModelSnapshot snapshot(m);
    StormIntensityPoint point;
    QString error;
    // The sewer line's mode reads P and t from the record and writes no report; its two
    // boxes of its own (t1, default slope) get valid texts, whatever the window holds.
    m.mode = ModeNetwork;
    m.edit(Box::StormTime) = u"10"_s;
    m.edit(Box::HengGuanPoDu) = u"3"_s;
    m.driverErrorSink = &error;
    m.SuppressCalc = false;
    TAllData &d = m.AllData;
    d.A_重现期 = P;
    d.A_降雨历时 = t;
    constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    d.A_暴雨强度_LSha = d.A_暴雨强度_MmMin = d.A_暴雨强度_MmH = unset;
    m.MyCalcFuncMain();

    const QString noFormula
        = u"没有适用于重现期P=%1年、降雨历时t=%2分钟的暴雨强度公式"_s.arg(GeneralNumberText(P), GeneralNumberText(t));
    if (!error.isEmpty()) {
        point.message = error;
        return point;
    }
    if (!m.panel.fractionVisible && m.panel.caption.startsWith(u"q = "_s)) {
        // The city's intensity table: the calculation shows q in the panel's caption and
        // writes no field of the record.
        const QString number = m.panel.caption.mid(4).section(u' ', 0, 0);
        if (const std::optional<double> q = ParseDecimal(number)) {
            point.computed = true;
            point.tabulated = true;
            point.q = *q;
            ConvertIntensityUnits(point.q, point.iMin, point.iH);
            point.formulaText = u"按%1-%2暴雨强度表直接查表"_s.arg(d.Province, d.City);
        } else {
            point.message = noFormula;
        }
        return point;
    }
    if (!std::isfinite(d.A_暴雨强度_LSha) || !m.CurrentFormula) {
        point.message = noFormula;
        return point;
    }
    point.computed = true;
    point.q = d.A_暴雨强度_LSha;
    point.iMin = d.A_暴雨强度_MmMin;
    point.iH = d.A_暴雨强度_MmH;
    point.formula = *m.CurrentFormula;
    point.formulaText = m.CurrentFormula->A_显示公式;
    point.source = m.CurrentFormula->A_source.trimmed();
    return point;
}

} // namespace

StormIntensityFunction ModelStormIntensity(StormCalcModel &model)
{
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
    const bool fractionForm = f.a1.trimmed() != u"@"_s && (f.Formula_Type & (Bits::Style1 | Bits::Style2));
    if (!fractionForm)
        throw Error(u"芝加哥雨型需要形如i=A/(t+b)^n的暴雨强度公式，所用公式%1不是这种形式"_s.arg(atT.formulaText));
    ChicagoFormula c;
    c.b = RequireDecimal(f.b.trimmed());
    c.n = RequireDecimal(f.n.trimmed());
    c.A = atT.iMin * std::pow(T + c.b, c.n);
    if (!std::isfinite(c.A) || !(c.A > 0))
        throw Error(OutOfRangeMessage());
    return c;
}

QString StormBasisText(StormCalcModel &model)
{
    if (model.SelectedProvince.isEmpty() || model.SelectedCity.isEmpty())
        return u"请先在主窗口选择省份和城市"_s;
    const QString place = model.SelectedProvince + u'-' + model.SelectedCity;
    if (model.db.autoCity(model.SelectedProvince, model.SelectedCity) && !model.showMainFormulaOnly)
        return place + u"：按重现期P和降雨历时t自动选择公式"_s;
    if (model.formulaIndex >= 0 && model.formulaIndex < model.formulaItems.size()
        && model.formulaItems[model.formulaIndex].formula) {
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
