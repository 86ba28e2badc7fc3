#include "calc/Startup.h"

#include "calc/SavedSettings.h"
#include "common/Error.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

StormCalcModel::OpenResult OpenProgramData(StormCalcModel &model)
{
    const StormCalcModel::OpenResult opened = model.OpenFormulaDatabase();
    if (opened == StormCalcModel::OpenResult::Ok)
        model.ListPipeMaterials();
    return opened;
}

bool StartupOnIdle(StormCalcModel &model)
{
    try {
        if (OpenProgramData(model) != StormCalcModel::OpenResult::Ok)
            return false; // the program ends, no later step runs
        model.RadioButton1Click(ModeRoofSingle);
        model.SuppressCalc = false;
        model.MyCalcFuncMain();
    } catch (const Error &e) {
        // The start-up goes on without the lists.
        model.ui().showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
    }
    model.SuppressCalc = true;
    model.provinceBox.enabled = true;
    model.cityBox.enabled = true;
    // The saved settings: restored without a calculation, then exactly one runs with them.
    try {
        RestoreSettings(model, model.windowOptions, model.paths.OptionsIniPath);
    } catch (const Error &e) {
        model.SuppressCalc = false;
        model.ui().showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return true;
    }
    model.SuppressCalc = false;
    try {
        model.MyCalcFuncMain();
    } catch (...) {
        // Nothing that escapes the second calculation is reported.
    }
    return true;
}

} // namespace pluvenor
