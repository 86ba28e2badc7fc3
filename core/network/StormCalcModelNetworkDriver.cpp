/*
 * Adapts the main window's StormCalcModel to the NetworkDriver the network calculation uses. The
 * record, default slope, t1 and pipe materials come straight from the model's boxes and catalogue.
 * Each segment's intensity runs CalculateStorm on the model's mode-4 inputs with that segment's
 * values. A bad box is reported as a balloon at the box, and a failed formula as a message in the
 * SegmentIntensity. The free functions capture the window's settings so they can be compared with
 * a stored calculation, and give the row dialog its defaults and material loader.
 */
#include "network/StormCalcModelNetworkDriver.h"

#include "calc/StormCalcModel.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "hydraulics/Hydraulics.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

// Returns a reference into the model itself, so whatever the caller changes in the record changes
// the model's AllData.
TAllData &StormCalcModelNetworkDriver::record()
{
    // The line sizes its pipes by the window's 按内径计算 as it stands.
    m_model.AllData.A_按内径计算 = m_model.calcByInner;
    return m_model.AllData;
}

QString StormCalcModelNetworkDriver::defaultSlopeText() const
{
    return m_model.edits[size_t(Box::HengGuanPoDu)];
}

// t1Minutes is set whenever the box parses, even to 0, but only a parsed non-zero value returns
// true. For example, "0" leaves t1Minutes at 0, shows the balloon and returns false.
bool StormCalcModelNetworkDriver::readT1(double &t1Minutes)
{
    const double t1 = BoxNumber(m_model.edit(Box::StormTime));
    if (!std::isnan(t1))
        t1Minutes = t1;
    if (!std::isnan(t1) && t1 != 0)
        return true;
    m_model.ui().showBalloon(Box::StormTime,
                             InvalidInputText(BoxLabel(Box::StormTime, ModeNetwork, m_model.pipeBox.selectedText())));
    return false;
}

StormCalcModelNetworkDriver::SegmentIntensity StormCalcModelNetworkDriver::intensityFor(const SegmentValues &segment)
{
    // The model's own mode-4 inputs, whatever mode the window shows, with this row's return period
    // and duration put in.
    StormInputs in = m_model.calculationInputs(ModeNetwork);
    in.segment = segment;
    const StormResult r = CalculateStorm(in, m_model.db, m_model.catalogue());
    SegmentIntensity result;
    switch (r.outcome) {
    case StormOutcome::InputError:
        // t1 or the default slope: the balloon at the box says why.
        m_model.ui().showBalloon(r.box, r.message);
        // No message in the result: the balloon at the box is the only report.
        return result;
    case StormOutcome::CalcError:
        // A formula that fails for this P and t, an intensity that is not positive.
        result.message = r.message;
        return result;
    case StormOutcome::Ok:
        break;
    case StormOutcome::NoFormula:
    case StormOutcome::NotCalculated:
        // The city has no formula for this row's P and t, or none is selected.
        result.message = u"没有算出暴雨强度，所选城市没有适用于重现期P="_s + GeneralNumberText(segment.returnPeriod)
            + u"年、汇流时间t="_s + GeneralNumberText(segment.duration) + u"分钟的暴雨强度公式，"_s + u"\r\n"_s
            + u"请检查城市、公式和重现期！"_s;
        return result;
    }
    // Only the Ok case reaches here; every other case returns with computed and the figures
    // untouched.
    result.computed = true;
    result.intensityLsha = r.intensityLsha;
    result.rainFlowLps = r.designFlowLps;
    result.flowIntensityLsha = r.flowIntensityLsha;
    // ConvertFlowUnits also yields m³/h, which is not kept.
    double m3h = 0;
    ConvertFlowUnits(result.rainFlowLps, result.rainFlowM3s, m3h);
    result.basis.returnPeriod = segment.returnPeriod;
    result.basis.province = r.record.Province;
    result.basis.city = r.record.City;
    // A city's intensity table gives q without a formula, although one stands selected.
    result.basis.formulaText = r.formula && r.formula->kind == FormulaKind::Tabulated
        ? TabulatedIntensityText(r.record.Province, r.record.City)
        : r.formula ? r.formula->formula.A_显示公式
                    : QString();
    return result;
}

NetworkCalcSettings StormCalcModelNetworkDriver::calcSettings()
{
    return NetworkCalcSettingsOf(m_model);
}

QString TabulatedIntensityText(const QString &province, const QString &city)
{
    return u"按%1-%2暴雨强度表直接查表"_s.arg(province, city);
}

// An empty table, or one with no stored settings, is compared with default settings without
// reading the model or its database.
NetworkCalcState NetworkCalcStateOf(const NetworkTable &table, StormCalcModel &model)
{
    if (table.IsNetworkEmpty() || !table.calcSettings())
        return NetworkCalcStateOf(table, NetworkCalcSettings());
    return NetworkCalcStateOf(table, NetworkCalcSettingsOf(model));
}

NetworkCalcSettings NetworkCalcSettingsOf(StormCalcModel &model)
{
    NetworkCalcSettings s;
    s.province = model.SelectedProvince;
    s.city = model.SelectedCity;
    // Builds the texts on a copy, so the model's formula objects stay as they are.
    const auto displayText = [](const TFormulaObject &f) {
        TFormulaObject copy = f;
        BuildFormulaTexts(copy);
        return copy.A_显示公式;
    };
    std::optional<AutoCityRow> autoRow;
    // The automatic row is looked up only when both province and city are chosen.
    if (!s.province.isEmpty() && !s.city.isEmpty())
        autoRow = model.db.autoCity(s.province, s.city);
    if (autoRow && !model.showMainFormulaOnly) {
        // The automatic choice picks per segment among the city's formulas: a change of any
        // of them, not of the list's selection, changes the results.
        s.formula = u"自动选择%1"_s.arg(autoRow->calc_type);
        for (const auto &f : model.CityFormulas)
            s.formula += u'\n' + displayText(*f);
    } else if (model.formulaIndex >= 0 && model.formulaIndex < model.formulaItems.size()
               && model.formulaItems[model.formulaIndex].formula) {
        s.formula = displayText(*model.formulaItems[model.formulaIndex].formula);
    }
    // A t1 that parses is stored by its number, so two spellings that parse to the same value give
    // the same text; one that does not parse is kept as its trimmed text.
    const QString t1 = model.edits[size_t(Box::StormTime)].trimmed();
    const auto value = ParseDecimal(t1);
    s.t1 = value ? GeneralNumberText(*value) : t1;
    s.byInner = model.calcByInner;
    return s;
}

TPipeMaterial StormCalcModelNetworkDriver::loadPipeMaterial(const QString &name)
{
    return m_model.catalogue().LoadPipeMaterial(name);
}

// Copies the boxes' texts as they stand, without checking them; the dialog gets them as its
// starting values.
NetworkRowDefaults NetworkRowDefaultsOf(const StormCalcModel &model)
{
    NetworkRowDefaults d;
    d.materials = model.pipeBox.items;
    d.materialIndex = model.pipeBox.currentIndex;
    d.slope = model.edits[size_t(Box::HengGuanPoDu)];
    d.repeatYear = model.edits[size_t(Box::RepeatYear)];
    d.ditchWidth = model.edits[size_t(Box::GouKuan)];
    d.ditchRoughness = model.edits[size_t(Box::GouCuCaoXiShu)];
    d.calcByInner = model.calcByInner;
    return d;
}

// The lambda holds a reference to model, so the loader must not outlive the model.
PipeMaterialLoader NetworkMaterialLoaderOf(StormCalcModel &model)
{
    return [&model](const QString &name) { return model.catalogue().LoadPipeMaterial(name); };
}

} // namespace pluvenor
