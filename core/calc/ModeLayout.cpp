/*
 * Builds the input grid for a mode. It first gives every control a common place, then lets the
 * mode's case hide, show, move or re-caption some of them. Later calls to set overwrite earlier
 * ones, and direct writes to visible change visibility only. pipeBoxNarrow is an output that is
 * reset to false on each call and becomes true only for a trapezoidal ditch in ModeEstimate.
 */
#include "calc/ModeLayout.h"

#include "engine/StormEngine.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

ControlLayout ModeLayout(int mode, const QString &material, bool &pipeBoxNarrow)
{
    ControlLayout layout;
    // Writes visibility, row and column every time, but replaces the caption only when one is
    // passed, so a control that is only moved keeps its earlier caption.
    auto set = [&layout](Control c, bool visible, int row, int column, const QString &caption = QString()) {
        ControlPlace &p = layout[size_t(c)];
        p.visible = visible;
        p.row = row;
        p.column = column;
        // Only a null caption keeps the old one; an empty but non-null caption clears it.
        if (!caption.isNull())
            p.caption = caption;
    };
    // Common layout of all modes.
    set(Control::btn_RepeatYear, true, 0, 0, u"重现期P(年)："_s);
    set(Control::EditRepeatYear, true, 0, 0); // covered by the P list where repeatYearListVisible
    set(Control::btn_FlowArea, true, 1, 0, u"汇水面积F(m²)："_s);
    set(Control::EditFlowArea, true, 1, 0);
    set(Control::btn_HengGuanPoDu, true, 2, 0, u"排出管坡度(‰)："_s);
    set(Control::EditHengGuanPoDu, true, 2, 0);
    set(Control::btn_Pipe, true, 3, 0, u"管道材质："_s);
    set(Control::cbb_Pipe, true, 3, 0);
    set(Control::btn_FlowK, true, 4, 0, u"流量校正系数k："_s);
    set(Control::EditFlowK, true, 4, 0);
    set(Control::btn_GouKuan, false, 4, 0, u"明沟底宽(m)："_s);
    set(Control::EditGouKuan, false, 4, 0);
    set(Control::btn_StormTime, true, 0, 1, u"降雨历时t(分钟)："_s);
    set(Control::EditStormTime, true, 0, 1);
    set(Control::btn_RunoffCoefficient, true, 1, 1, u"综合径流系数ψ："_s);
    set(Control::EditRunoffCoefficient, true, 1, 1);
    set(Control::btn_CalcAreaNum, true, 2, 1, u"管道数量n："_s);
    set(Control::EditPipeNum, true, 2, 1);
    set(Control::btn_BianPoXiShu, false, 3, 1, u"边坡系数："_s);
    set(Control::EditBianPoXiShu, false, 3, 1);
    set(Control::chk_CalcByInner, true, 3, 1, u"按内径计算"_s);
    set(Control::btn_XuanDiaoGuanPoDu, true, 4, 1, u"悬吊管坡度(‰)："_s);
    set(Control::EditXuanDiaoGuanPoDu, true, 4, 1);
    set(Control::btn_GouCuCaoXiShu, false, 4, 1, u"明沟粗糙系数："_s);
    set(Control::EditGouCuCaoXiShu, false, 4, 1);
    set(Control::Memo_Result, true, 5, 0);
    set(Control::Panel_CalcDetail, false, 5, 0);
    // The reset on each call keeps a true from an earlier layout from carrying over.
    pipeBoxNarrow = false;

    const bool ditch = IsDitch(material);
    switch (mode) {
    // The single-roof mode hides the hanging-pipe slope pair; ModeRoofMulti keeps the common
    // layout unchanged.
    case ModeRoofSingle:
        set(Control::btn_XuanDiaoGuanPoDu, false, 4, 1);
        set(Control::EditXuanDiaoGuanPoDu, false, 4, 1);
        break;
    case ModeRoofMulti:
        break;
    // The estimate mode hides the hanging-pipe slope and the k pair, and gives the slope a plain
    // caption that a ditch replaces below.
    case ModeEstimate:
        set(Control::btn_HengGuanPoDu, true, 2, 0, u"坡度(‰)："_s);
        for (Control c :
             {Control::btn_XuanDiaoGuanPoDu, Control::EditXuanDiaoGuanPoDu, Control::btn_FlowK, Control::EditFlowK})
            layout[size_t(c)].visible = false;
        if (ditch) {
            for (Control c :
                 {Control::btn_GouKuan, Control::EditGouKuan, Control::btn_GouCuCaoXiShu, Control::EditGouCuCaoXiShu})
                layout[size_t(c)].visible = true;
            layout[size_t(Control::chk_CalcByInner)].visible = false;
            set(Control::btn_HengGuanPoDu, true, 2, 0, u"明沟坡度(‰)："_s);
            set(Control::btn_CalcAreaNum, true, 2, 1, u"明沟数量n："_s);
            // Only the trapezoidal ditch shows the side-slope pair in row 3 on the right, which is
            // why the material box in row 3 on the left is narrowed.
            if (material == TrapezoidDitch) {
                pipeBoxNarrow = true;
                layout[size_t(Control::btn_BianPoXiShu)].visible = true;
                layout[size_t(Control::EditBianPoXiShu)].visible = true;
            }
        }
        break;
    // The network mode hides area, runoff, count, hanging slope, k and the result memo. It moves
    // the material box up to row 1 and puts the detail panel in row 5.
    case ModeNetwork:
        set(Control::btn_StormTime, true, 0, 1, u"地面集水t1(分钟)："_s);
        for (Control c : {Control::btn_FlowArea, Control::EditFlowArea, Control::btn_RunoffCoefficient,
                          Control::EditRunoffCoefficient, Control::btn_CalcAreaNum, Control::EditPipeNum,
                          Control::btn_XuanDiaoGuanPoDu, Control::EditXuanDiaoGuanPoDu, Control::btn_FlowK,
                          Control::EditFlowK, Control::Memo_Result})
            layout[size_t(c)].visible = false;
        set(Control::btn_Pipe, true, 1, 0, u"默认管道材质："_s);
        set(Control::cbb_Pipe, true, 1, 0);
        set(Control::Panel_CalcDetail, true, 5, 0);
        // For pipes, the inner-diameter check box moves to row 1 on the right, and the slope stays
        // in row 2 with a default caption.
        if (!ditch) {
            set(Control::chk_CalcByInner, true, 1, 1);
            set(Control::btn_HengGuanPoDu, true, 2, 0, u"默认坡度(‰)："_s);
            set(Control::EditHengGuanPoDu, true, 2, 0);
        } else {
            // For a ditch, the width and the roughness take row 2 and the slope moves to row 3.
            // The side-slope pair is placed in row 3 on the right for any ditch but is shown only
            // for the trapezoid; pipeBoxNarrow stays false in this mode.
            layout[size_t(Control::chk_CalcByInner)].visible = false;
            set(Control::btn_GouKuan, true, 2, 0);
            set(Control::EditGouKuan, true, 2, 0);
            set(Control::btn_HengGuanPoDu, true, 3, 0, u"明沟坡度(‰)："_s);
            set(Control::EditHengGuanPoDu, true, 3, 0);
            set(Control::btn_GouCuCaoXiShu, true, 2, 1);
            set(Control::EditGouCuCaoXiShu, true, 2, 1);
            const bool trapezoid = material == TrapezoidDitch;
            set(Control::btn_BianPoXiShu, trapezoid, 3, 1);
            set(Control::EditBianPoXiShu, trapezoid, 3, 1);
        }
        break;
    // An unknown mode gets the common layout unchanged.
    default:
        break;
    }
    return layout;
}

} // namespace pluvenor
