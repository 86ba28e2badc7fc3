/*
 * Backs the ditch tool by reading its text boxes as positive numbers. It then computes either the
 * flow and velocity at a given water depth, or searches for the depth that carries a given flow.
 * The result fields and result line are filled, and the ditch design checks run on the outcome. A
 * refused input gets a balloon on its box and stops the calculation. A flag makes a DoCalc started
 * during another one return Busy.
 */
#include "sizing/DitchTool.h"

#include "checks/DesignChecks.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "engine/InputRules.h"
#include "engine/TAllData.h"
#include "hydraulics/Hydraulics.h"
#include "sizing/PipeTool.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
// %.2f and %.3f of the result line.
QString fixed(double x, int decimals)
{
    return FormatDecimals(x, decimals, true);
}
} // namespace

const QString DitchToolModel::TooDeepText = u"有效水深大于1000m，取消计算"_s;
const QString DitchToolModel::GradientCaption = u"水力坡降(m/m)："_s;
const QString DitchToolModel::GradientHint = u"水力坡降为比值（m/m），不是‰：5‰输入0.005"_s;
const QString DitchToolModel::GradientTooLargeText
    = u"出错：[水力坡降]是比值（m/m），不能大于0.5；5‰应输入0.005，请检查！"_s;

DitchToolModel::DitchToolModel(ToolUserInterface &ui) : m_ui(ui)
{
    shapeBox.items = {RectDitch, TrapezoidDitch};
    shapeBox.select(0);
    liningBox.items = DitchLiningItems();
    liningBox.select(int(liningBox.items.indexOf(DefaultDitchLining())));
}

void DitchToolModel::FormCreate()
{
    IsCalcing = false;
    cbb_MingGouStyleChange();
    DoCalc();
}

void DitchToolModel::cbb_MingGouStyleChange()
{
    shapeBox.text = shapeBox.selectedText();
    // Index 1 is the trapezoid entry, in the order set by the constructor, and only it has a side
    // slope.
    sideSlopeVisible = shapeBox.currentIndex == 1;
}

void DitchToolModel::rb_ByShuiShenClick()
{
    depthEnabled = byShuiShen;
    flowEnabled = !byShuiShen;
}

// Zero, negative and unreadable texts are all refused; target is written only on success.
bool DitchToolModel::ReadPositiveValue(ToolBox box, const QString &text, double &target, const QString &label)
{
    // A text the key filter would not have let through (pasted, or given on the command
    // line) is refused like an unreadable one.
    const auto value = IsNumberBoxText(text) ? ParseDecimal(text) : std::nullopt;
    if (value && *value > 0) {
        target = *value;
        return true;
    }
    m_ui.showBalloon(box, InvalidInputText(label));
    return false;
}

DitchToolModel::Outcome DitchToolModel::DoCalc()
{
    if (IsCalcing)
        return Outcome::Busy;
    IsCalcing = true;
    // The guard resets IsCalcing on every return path, the early ones included.
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{IsCalcing};

    m_ui.hideBalloon();
    // m is read only for the trapezoid; for the rectangle 0 is passed on.
    double b = 0, n = 0, I = 0, m = 0;
    // Short-circuit order means only the first bad box of the three gets a balloon.
    if (!ReadPositiveValue(ToolBox::edt_GouKuan, gouKuan, b, u"[沟宽]"_s)
        || !ReadPositiveValue(ToolBox::edt_CuCaoXiShu, cuCaoXiShu, n, u"[粗糙系数]"_s)
        || !ReadPositiveValue(ToolBox::edt_ShuiLiPoJiang, shuiLiPoJiang, I, u"[水力坡降]"_s))
        return Outcome::InvalidInput;
    // A value of 5 typed for 5 ‰ gives I = 5 > 0.5 and is refused here.
    if (I > MaxGradient) {
        m_ui.showBalloon(ToolBox::edt_ShuiLiPoJiang, GradientTooLargeText);
        return Outcome::InvalidInput;
    }
    if (shapeBox.currentIndex == 1 && !ReadPositiveValue(ToolBox::edt_BianPoXiShu, bianPoXiShu, m, u"[边坡系数]"_s))
        return Outcome::InvalidInput;

    // An empty total depth is none; any other text has to be a depth.
    double H = 0;
    if (!zongShen.trimmed().isEmpty() && !ReadPositiveValue(ToolBox::edt_ZongShen, zongShen, H, u"[明沟总深]"_s))
        return Outcome::InvalidInput;

    if (byShuiShen) {
        double h = 0;
        if (!ReadPositiveValue(ToolBox::edt_ShuiShen, shuiShen, h, u"[沟深]"_s))
            return Outcome::InvalidInput;
        double A = 0, chi = 0, R = 0, v = 0, Q = 0;
        if (!DitchFlowAtDepth(b, h, n, I, m, A, chi, R, v, Q)) {
            // Only numbers too large for the arithmetic get here.
            m_ui.showMessage(MessageKind::Error, u"出错"_s, u"出错：该水深下的流量无法计算，请检查输入的数值"_s);
            return Outcome::SearchFailed;
        }
        // Unit index 1 marks Q as m³/s, and FlowInUnit derives L/s and m³/h from it.
        const FlowTriplet f = FlowInUnit(Q, 1);
        depth = h;
        velocity = v;
        flowLps = f.lps;
        flowM3h = f.m3h;
        result = u"流量：%1 L/s (%2 m3/h) 流速：%3 m/s"_s.arg(fixed(f.lps, 2), fixed(f.m3h, 2), fixed(v, 2));
        // The depth mode has no design flow, so only the capacity is checked.
        checkResult(std::nullopt, b, H);
        return Outcome::Done;
    }

    double value = 0;
    if (!ReadPositiveValue(ToolBox::edt_LiuLiang, liuLiang, value, u"[流量]"_s))
        return Outcome::InvalidInput;
    // Unit index 0 is L/s, 1 m³/s and 2 m³/h, the order of FlowUnitItems.
    const FlowTriplet target = FlowInUnit(value, liuLiangUnit);
    double h = 0, v = 0, QLps = 0;
    const bool ok = DitchDepthForFlow(target.lps, b, n, I, m, h, v, QLps);
    // These are set before the failure test, so a failed search still leaves its last depth and
    // flow in the fields.
    depth = h;
    velocity = v;
    flowLps = QLps;
    // L/s to m³/h is ×3600 s/h ÷1000 L/m³; 10 L/s gives 36 m³/h.
    flowM3h = QLps * 3600 / 1000;
    if (!ok) {
        result = TooDeepText;
        checkLines.clear();
        checkText.clear();
        return Outcome::SearchFailed;
    }
    result = u"有效水深：%1 m  流速：%2 m/s"_s.arg(fixed(h, 3), fixed(v, 2));
    checkResult(target.lps, b, H);
    return Outcome::Done;
}

void DitchToolModel::checkResult(std::optional<double> designFlowLps, double b, double totalDepth)
{
    DitchCheckInput in;
    in.designFlowLps = designFlowLps;
    in.capacityLps = flowLps;
    in.velocity = velocity;
    in.bottomWidth = b;
    in.waterDepth = depth;
    // H stays 0 only for an empty box, because a typed depth must be positive; the optional total
    // depth is then left unset.
    if (totalDepth > 0)
        in.totalDepth = totalDepth;
    in.lining = liningBox.selectedText();
    const CheckFindings findings = CheckDitch(in);
    checkLines = FindingLines(findings);
    checkText = CheckResultText(findings);
}

} // namespace pluvenor
