#include "network/StormCalcModelNetworkDriver.h"

#include "calc/StormCalcModel.h"
#include "common/NumberText.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

TAllData &StormCalcModelNetworkDriver::record()
{
    return m_model.AllData;
}

QString StormCalcModelNetworkDriver::defaultSlopeText() const
{
    return m_model.edits[size_t(Box::HengGuanPoDu)];
}

bool StormCalcModelNetworkDriver::readT1(double &t1Minutes)
{
    return m_model.ReadInputValue(Box::StormTime, t1Minutes, m_model.labelOf(Box::StormTime));
}

StormCalcModelNetworkDriver::RunResult StormCalcModelNetworkDriver::runDriver()
{
    TAllData &d = m_model.AllData;
    // Marks that tell whether the driver wrote this row's values: without them a row the
    // driver computed nothing for would show the values of the row before.
    constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    d.A_暴雨强度_LSha = unset;
    d.A_总雨水流量_ls = unset;
    d.A_总雨水流量_m3s = unset;

    // The driver's error (a formula that fails for this P and t, an intensity that is not
    // positive) comes back here, and the line shows it with the segment's name.
    QString driverError;
    struct ModeScope {
        StormCalcModel &model;
        const int saved = model.mode;
        ModeScope(StormCalcModel &m, QString &sink) : model(m)
        {
            model.mode = ModeNetwork;
            model.driverErrorSink = &sink;
        }
        ~ModeScope()
        {
            model.driverErrorSink = nullptr;
            model.mode = saved;
        }
    };
    {
        const ModeScope networkMode(m_model, driverError);
        m_model.MyCalcFuncMain();
    }

    RunResult result;
    if (!driverError.isEmpty()) {
        // It may have set the intensity before refusing it.
        result.message = driverError;
        return result;
    }
    result.computed
        = std::isfinite(d.A_暴雨强度_LSha) && std::isfinite(d.A_总雨水流量_ls) && std::isfinite(d.A_总雨水流量_m3s);
    if (result.computed) {
        result.basis.returnPeriod = d.A_重现期;
        result.basis.province = d.Province;
        result.basis.city = d.City;
        // A city's intensity table shows "q = …" in place of the fraction: no formula was
        // used for this row, although one stands selected.
        if (!m_model.panel.fractionVisible && m_model.panel.caption.startsWith(u"q = "_s))
            result.basis.formulaText = TabulatedIntensityText(d.Province, d.City);
        else if (m_model.CurrentFormula)
            result.basis.formulaText = m_model.CurrentFormula->A_显示公式;
        return result;
    }
    // Its reads of t1 and the default slope: a failure has put the balloon at the box.
    double scratch = 0;
    if (!m_model.ReadInputValue(Box::StormTime, scratch, m_model.labelOf(Box::StormTime))
        || !m_model.ReadInputValue(Box::HengGuanPoDu, scratch, m_model.labelOf(Box::HengGuanPoDu)))
        return result;
    // It ended silently: the city has no formula for this row's P and t (or none is
    // selected), or its intensity source stores no intensity.
    result.message = u"没有算出暴雨强度，所选城市没有适用于重现期P="_s + GeneralNumberText(d.A_重现期)
        + u"年、汇流时间t="_s + GeneralNumberText(d.A_降雨历时) + u"分钟的暴雨强度公式，"_s + u"\r\n"_s
        + u"请检查城市、公式和重现期！"_s;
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
    const auto displayText = [](const TFormulaObject &f) {
        TFormulaObject copy = f;
        BuildFormulaTexts(copy);
        return copy.A_显示公式;
    };
    std::optional<AutoCityRow> autoRow;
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

PipeMaterialLoader NetworkMaterialLoaderOf(StormCalcModel &model)
{
    return [&model](const QString &name) { return model.catalogue().LoadPipeMaterial(name); };
}

} // namespace pluvenor
