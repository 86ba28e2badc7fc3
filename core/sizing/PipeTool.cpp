/*
 * Model of the pipe sizing tool. It converts a flow typed in one of three units, then finds either
 * the smallest catalogue diameter that carries it at a given slope, or the least slope that lets a
 * chosen diameter carry it. It fills the diameter box and the result line, and runs the pipe
 * design checks. It also provides helpers shared with the ditch tool and the catalogue editor:
 * unit conversion, the leading number of a diameter text, and the material list without its ditch
 * entries. Each DoCalc first clears the previous result.
 */
#include "sizing/PipeTool.h"

#include "checks/DesignChecks.h"
#include "common/Error.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "engine/InputRules.h"
#include "engine/TAllData.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

const QStringList &FlowUnitItems()
{
    static const QStringList items = {u"L/s"_s, u"m3/s"_s, u"m3/h"_s};
    return items;
}

FlowTriplet FlowInUnit(double value, int unitIndex)
{
    FlowTriplet f;
    // Only the chosen unit's field is set, and ConvertFlowUnits derives the other two from it. Any
    // index other than 1 or 2 is taken as L/s.
    switch (unitIndex) {
    case 1:
        f.m3s = value;
        break;
    case 2:
        f.m3h = value;
        break;
    default:
        f.lps = value;
        break;
    }
    ConvertFlowUnits(f.lps, f.m3s, f.m3h);
    return f;
}

double ExtractLeadingNumber(const QString &text)
{
    qsizetype from = 0;
    // Skips to the first digit and then takes digits and dots, so "dn300" gives 300 and "DN 1.5m"
    // gives 1.5. Text with no digit gives 0, and a run that does not parse, such as "1.2.3", also
    // gives 0.
    while (from < text.size() && !text[from].isDigit())
        ++from;
    qsizetype to = from;
    while (to < text.size() && (text[to].isDigit() || text[to] == u'.'))
        ++to;
    const QString run = text.mid(from, to - from).trimmed();
    if (run.isEmpty())
        return 0;
    return ParseDecimal(run).value_or(0);
}

ComboState MaterialItemsForTool(const ComboState &mainPipeBox)
{
    ComboState box;
    box.items = mainPipeBox.items;
    box.select(mainPipeBox.currentIndex);
    // The two ditch entries stand last, RectDitch then TrapezoidDitch, so testing the last item
    // decides both removals.
    if (!box.items.isEmpty() && box.items.last() == TrapezoidDitch) {
        box.items.removeLast();
        box.items.removeLast();
        // A selected ditch becomes no selection, and then the first entry.
        if (box.currentIndex >= box.items.size())
            box.currentIndex = -1;
    }
    if (box.currentIndex < 0)
        box.select(0);
    // Reached when select(0) left no selection, as with an empty list; the box then shows no text.
    if (box.currentIndex < 0)
        box.text.clear();
    return box;
}

const QString PipeToolModel::DesignResultText = u"雨水管道最大排水量：100.00 L/s (100.00 m3/h)"_s;
const QString PipeToolModel::SlopeTooSmallText = u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质"_s;
const QString PipeToolModel::DiameterTooSmallText = u"管径太小，超出流速限制：金属管10m/s;非金属管5m/s"_s;
const QString PipeToolModel::MessageCaption = u"出错"_s;

PipeToolModel::PipeToolModel(PipeCatalogue &catalogue, ToolUserInterface &ui) : m_catalogue(catalogue), m_ui(ui)
{
    diameterBox.enabled = false;
}

void PipeToolModel::open(const ComboState &mainPipeBox, const QString &mainSlopeText, double lastFlowLps)
{
    pipeBox = MaterialItemsForTool(mainPipeBox);
    poDu = mainSlopeText;
    flowUnit = 0;
    // The last flow is rounded to two decimals and shown in L/s, since the unit is reset to 0 just
    // before.
    flow = GeneralNumberText(RoundHalfUp(lastFlowLps, 2));
    rb_ByPoDuClick();
    cbb_PipeChange();
}

void PipeToolModel::enableSearchInputs()
{
    poDuEnabled = byPoDu;
    diameterEnabled = !byPoDu;
    // The diameter box is editable only while searching for a slope.
    diameterBox.enabled = diameterEnabled;
}

void PipeToolModel::cbb_PipeChange()
{
    listDiameters();
    DoCalc();
}

void PipeToolModel::listDiameters()
{
    pipeBox.text = pipeBox.selectedText();
    diameterBox.items.clear();
    // Cleared first, so a failed load leaves an empty diameter list.
    diameterBox.currentIndex = -1;
    diameterBox.text.clear();
    // The diameters the calculation uses: a user section's own list where it has one.
    try {
        const TPipeMaterial material = m_catalogue.LoadPipeMaterial(pipeBox.selectedText());
        for (const QString &d : material.diameters)
            diameterBox.items << material.prefix + d;
    } catch (const Error &e) {
        m_ui.showMessage(MessageKind::Error, MessageCaption, u"出错："_s + e.message());
    }
}

bool PipeToolModel::ReadPositiveValue(ToolBox box, const QString &text, double &target, const QString &label)
{
    // A text the key filter would not have let through (pasted, or given on the command
    // line) is refused like an unreadable one.
    const auto value = IsNumberBoxText(text) ? ParseDecimal(text) : std::nullopt;
    if (value && *value > 0) {
        target = *value;
        return true;
    }
    // No balloon appears while the window is hidden, but the value is still refused.
    if (windowVisible)
        m_ui.showBalloon(box, InvalidInputText(label));
    return false;
}

PipeToolModel::Outcome PipeToolModel::DoCalc()
{
    if (IsCalcing)
        return Outcome::Busy;
    IsCalcing = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{IsCalcing};

    m_ui.hideBalloon();
    // A refused input or a search without a pipe leaves no result of the inputs before on
    // screen (a diameter that passed beside the message that it is too small).
    clearResult();
    double value = 0;
    if (!ReadPositiveValue(ToolBox::edt_Flow, flow, value, u"[雨水流量]"_s))
        return Outcome::InvalidInput;
    // The searches take the flow in m³/s.
    const FlowTriplet target = FlowInUnit(value, flowUnit);
    const QString material = pipeBox.selectedText();

    if (byPoDu) {
        double slopeValue = 0;
        if (!ReadPositiveValue(ToolBox::edt_PoDu, poDu, slopeValue, u"[管道坡度]"_s))
            return Outcome::InvalidInput;
        double nominal = 0, used = 0, v = 0, Q = 0;
        QString pre;
        if (!m_catalogue.FindMinPipeDiameter(material, calcByInner, target.m3s, 1.0, slopeValue, nominal, used, pre, v,
                                             Q)) {
            m_ui.showMessage(MessageKind::Error, MessageCaption, SlopeTooSmallText);
            return Outcome::SearchFailed;
        }
        const QString diameterText = pre + GeneralNumberText(nominal);
        // A result missing from the list leaves the box with no selection and no text.
        diameterBox.select(int(diameterBox.items.indexOf(diameterText)));
        if (diameterBox.currentIndex < 0)
            diameterBox.text.clear();
        nominalD = nominal;
        usedD = used;
        slope = slopeValue;
        velocity = v;
        prefix = pre;
        capacity = FlowInUnit(Q, 1);
        realFlow = u"管径：%1；排水能力：%2L/s(%3m3/h)；流速：%4m/s"_s.arg(
            diameterText, FormatFixed(capacity.lps, 2), FormatFixed(capacity.m3h, 2), FormatFixed(v, 2));
        checkResult(material, target.lps);
        return Outcome::Done;
    }

    // With no diameter chosen the search takes the last entry of the list; the box then
    // shows that entry, so the result line never stands for a diameter nobody sees.
    if (diameterBox.currentIndex < 0 && !diameterBox.items.isEmpty())
        diameterBox.select(int(diameterBox.items.size() - 1));
    // The leading number of the entry shown, such as 400 for "dn400".
    const double nominal = ExtractLeadingNumber(diameterBox.selectedText());
    double slopeFound = 0, used = 0, v = 0, Q = 0;
    QString pre;
    if (!m_catalogue.FindMinPipeSlope(material, calcByInner, nominal, target.m3s, 1.0, slopeFound, used, pre, v, Q)) {
        m_ui.showMessage(MessageKind::Error, MessageCaption, DiameterTooSmallText);
        return Outcome::SearchFailed;
    }
    // The slope box receives the slope found, in ‰ with two decimals, the same figure as the
    // result line.
    poDu = FormatFixed(slopeFound, 2);
    nominalD = nominal;
    usedD = used;
    slope = slopeFound;
    velocity = v;
    prefix = pre;
    capacity = FlowInUnit(Q, 1);
    realFlow = u"坡度：%1‰；排水能力：%2L/s(%3m3/h)；流速：%4m/s"_s.arg(
        FormatFixed(slopeFound, 2), FormatFixed(capacity.lps, 2), FormatFixed(capacity.m3h, 2), FormatFixed(v, 2));
    checkResult(material, target.lps);
    return Outcome::Done;
}

void PipeToolModel::clearResult()
{
    // The design text stands in the result line until a calculation succeeds.
    realFlow = DesignResultText;
    nominalD = usedD = slope = velocity = 0;
    prefix.clear();
    capacity = {};
    checkLines.clear();
    checkText.clear();
}

void PipeToolModel::checkResult(const QString &material, double flowLps)
{
    PipeCheckInput in;
    try {
        // The checks need the material's properties; if they cannot be read, no findings are
        // shown.
        SetCheckMaterial(in, m_catalogue.LoadPipeMaterial(material));
    } catch (const Error &) {
        // The search above has just read the same material.
        checkLines.clear();
        checkText.clear();
        return;
    }
    in.designFlowLps = flowLps;
    in.capacityLps = capacity.lps;
    in.velocity = velocity;
    in.slopePermille = slope;
    in.nominalD = nominalD;
    const CheckFindings findings = CheckPipe(in);
    checkLines = FindingLines(findings);
    checkText = CheckResultText(findings);
}

} // namespace pluvenor
