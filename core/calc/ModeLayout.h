#pragma once
#include <QString>
#include <array>

namespace pluvenor {

// Controls of the input grid whose place, caption and visibility depend on the mode.
enum class Control {
    btn_RepeatYear,
    EditRepeatYear,
    btn_StormTime,
    EditStormTime,
    btn_FlowArea,
    EditFlowArea,
    btn_RunoffCoefficient,
    EditRunoffCoefficient,
    btn_HengGuanPoDu,
    EditHengGuanPoDu,
    btn_CalcAreaNum,
    EditPipeNum,
    btn_Pipe,
    cbb_Pipe,
    btn_BianPoXiShu,
    EditBianPoXiShu,
    chk_CalcByInner,
    btn_FlowK,
    EditFlowK,
    btn_GouKuan,
    EditGouKuan,
    btn_XuanDiaoGuanPoDu,
    EditXuanDiaoGuanPoDu,
    btn_GouCuCaoXiShu,
    EditGouCuCaoXiShu,
    Memo_Result,
    Panel_CalcDetail,
};
constexpr int ControlCount = int(Control::Panel_CalcDetail) + 1;

struct ControlPlace {
    bool visible = false;
    int row = 0;     // grid row 0–4
    int column = 0;  // 0 left, 1 right
    QString caption; // label buttons and the check box
};

using ControlLayout = std::array<ControlPlace, ControlCount>;

// The input grid of a mode with the material (or ditch) selected: which controls show,
// where, and with which captions. pipeBoxNarrow: the material box as wide as
// EditRepeatYear, beside the trapezoidal ditch's side slope.
ControlLayout ModeLayout(int mode, const QString &material, bool &pipeBoxNarrow);

} // namespace pluvenor
