#pragma once
#include "calc/StormCalcModel.h"
#include "sizing/ToolInterface.h"

#include <QString>
#include <QStringList>

namespace pluvenor {

// The ditch tool 矩形(梯形)明沟计算 (window TFormRectDitchCalc) without its window: the flow
// of a rectangular or trapezoidal open ditch at a water depth, or the depth at which it
// carries a flow. Fields mirror the controls and start with the window's design texts.
class DitchToolModel {
public:
    explicit DitchToolModel(ToolUserInterface &ui);

    static const QString TooDeepText; // the depth search passed 1000 m
    // The gradient box holds a plain ratio while every other slope box of the program is
    // in ‰: its caption names the unit, and a ratio above MaxGradient (5 typed for 5 ‰)
    // is refused with GradientTooLargeText.
    static const QString GradientCaption;
    static const QString GradientHint;
    static const QString GradientTooLargeText;
    static constexpr double MaxGradient = 0.5;

    ComboState shapeBox;                             // cbb_MingGouStyle: 矩形明沟, 梯形明沟
    QString gouKuan = QStringLiteral("0.40");        // edt_GouKuan, bottom width b (m)
    QString cuCaoXiShu = QStringLiteral("0.013");    // edt_CuCaoXiShu, roughness n
    QString shuiLiPoJiang = QStringLiteral("0.005"); // edt_ShuiLiPoJiang, gradient I (ratio)
    QString bianPoXiShu = QStringLiteral("2.00");    // edt_BianPoXiShu, side slope m
    bool sideSlopeVisible = false;                   // btn_BianPoXiShu, edt_BianPoXiShu
    bool byShuiShen = true;                          // rb_ByShuiShen selected, else rb_ByLiuLiang
    QString shuiShen = QStringLiteral("0.20");       // edt_ShuiShen, depth h (m)
    QString liuLiang = QStringLiteral("10");         // edt_LiuLiang
    int liuLiangUnit = 0;                            // cbb_LiuLiang
    bool depthEnabled = true;                        // btn_ShuiShen, edt_ShuiShen, lbl_ShuiShen
    bool flowEnabled = false;                        // btn_LiuLiang, edt_LiuLiang, cbb_LiuLiang
    QString result;                                  // lbl_Result
    // The design checks: the lining (the linings of GB 50014, 混凝土 first chosen) and the
    // total depth H of the ditch (m; empty: its freeboard is not checked).
    ComboState liningBox; // cbb_ChenQi
    QString zongShen;     // edt_ZongShen
    // One line per finding of the ditch of the result line; empty when it passes.
    QStringList checkLines;
    QString checkText; // mmo_Checks: the heading and the lines, or 通过

    // The window's creation: lays out the shape and calculates once with the defaults.
    void FormCreate();
    void cbb_MingGouStyleChange();
    void rb_ByShuiShenClick();

    enum class Outcome { Done, InvalidInput, SearchFailed, Busy };
    Outcome DoCalc();

    // Results of the last calculation that got past the input checks: depth (m),
    // velocity (m/s) and flow.
    double depth = 0, velocity = 0;
    double flowLps = 0, flowM3h = 0;

private:
    void checkResult(std::optional<double> designFlowLps, double b, double totalDepth);
    bool ReadPositiveValue(ToolBox box, const QString &text, double &target, const QString &label);

    ToolUserInterface &m_ui;
    bool IsCalcing = false;
};

} // namespace pluvenor
