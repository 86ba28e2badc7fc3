#pragma once
#include "calc/StormCalcModel.h"
#include "sizing/ToolInterface.h"

#include <QString>
#include <QStringList>

namespace pluvenor {

class PipeCatalogue;

// Items of the flow-unit boxes of both tools, in this order: index 0 L/s, 1 m³/s, 2 m³/h.
const QStringList &FlowUnitItems();

// The flow triplet of a value typed in the unit of item `unitIndex` of FlowUnitItems().
struct FlowTriplet {
    double lps = 0, m3s = 0, m3h = 0;
};
FlowTriplet FlowInUnit(double value, int unitIndex);

// The number at the start of a diameter item: from the first digit over the digits and
// points that follow ("dn110" → 110, "DN63.5" → 63.5); 0 when there is none or it is no
// number.
double ExtractLeadingNumber(const QString &text);

// The material items of a tool window or the editor: those of the main window without the
// two ditch entries of the outdoor modes, with the same entry selected (the first when
// the main window's entry was a ditch or none).
ComboState MaterialItemsForTool(const ComboState &mainPipeBox);

// The storm pipe sizing tool 雨水管优化计算 (window TFormPipeCalc) without its window: the
// smallest diameter of a material for a flow at a given slope, or the smallest slope for
// a given diameter, the pipe running full. Fields mirror the controls; the window copies
// its widgets in, calls a handler and shows the fields again.
class PipeToolModel {
public:
    PipeToolModel(PipeCatalogue &catalogue, ToolUserInterface &ui);

    static const QString DesignResultText; // lbl_RealFlow until a calculation succeeds
    static const QString SlopeTooSmallText;
    static const QString DiameterTooSmallText;
    static const QString MessageCaption; // "出错"

    ComboState pipeBox;                  // cbb_Pipe
    QString flow = QStringLiteral("10"); // edt_Flow
    int flowUnit = 0;                    // cbb_Flow
    bool calcByInner = true;             // chk_CalcByInner
    bool byPoDu = true;                  // rb_ByPoDu selected, else rb_ByDiameter
    QString poDu = QStringLiteral("10"); // edt_PoDu, ‰
    ComboState diameterBox;              // cbb_Diameter
    bool poDuEnabled = true;             // btn_PoDu, edt_PoDu
    bool diameterEnabled = false;        // btn_Diameter, cbb_Diameter
    QString realFlow = DesignResultText; // lbl_RealFlow
    // Balloon hints appear only while the window is shown (not during its opening
    // calculation).
    bool windowVisible = false;

    // The opening from the main window's menu: its material list and selection, the text
    // of its pipe-slope box and its last single-pipe flow (L/s); calculates once.
    void open(const ComboState &mainPipeBox, const QString &mainSlopeText, double lastFlowLps);

    void rb_ByPoDuClick() { enableSearchInputs(); }
    // Fills the diameter list of the selected material and calculates.
    void cbb_PipeChange();
    // The inputs of the search chosen by byPoDu: the slope box, or the diameter list.
    void enableSearchInputs();
    // The diameter list of the selected material (a user section's own where it has one),
    // nothing selected.
    void listDiameters();

    enum class Outcome { Done, InvalidInput, SearchFailed, Busy };
    Outcome DoCalc();

    // Results of the last successful calculation.
    double nominalD = 0, usedD = 0, slope = 0, velocity = 0;
    QString prefix;
    FlowTriplet capacity;
    // The design checks of the pipe of the result line (as a main), one line per finding;
    // empty when it passes. Changes with the result line only.
    QStringList checkLines;
    QString checkText; // mmo_Checks: the heading and the lines, or 通过

private:
    void clearResult();
    void checkResult(const QString &material, double flowLps);
    bool ReadPositiveValue(ToolBox box, const QString &text, double &target, const QString &label);

    PipeCatalogue &m_catalogue;
    ToolUserInterface &m_ui;
    bool IsCalcing = false;
};

} // namespace pluvenor
