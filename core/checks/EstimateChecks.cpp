/*
 * Turns the outdoor estimate's one pipe or ditch into the input of the matching design check, and
 * formats the findings as the closing block of the estimate report. CheckEstimate picks CheckDitch
 * or CheckPipe by the ditch flag. EstimateCheckReport runs it and writes a heading, one line per
 * finding or the passed text, then an empty line.
 */
#include "checks/EstimateChecks.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

CheckFindings CheckEstimate(const EstimateCheckInput &in)
{
    if (in.ditch) {
        DitchCheckInput d;
        d.designFlowLps = in.flowLps;
        d.capacityLps = in.capacityLps;
        d.capacityDecimals = 2; // the report shows capacities at two decimals
        d.velocity = in.velocity;
        d.bottomWidth = in.ditchWidth;
        d.waterDepth = in.ditchDepth;
        return CheckDitch(d);
    }
    PipeCheckInput p;
    SetCheckMaterial(p, in.material);
    p.designFlowLps = in.flowLps;
    p.capacityLps = in.capacityLps;
    p.capacityDecimals = 2;
    p.velocity = in.velocity;
    p.slopePermille = in.slopePermille;
    p.nominalD = in.nominalD;
    return CheckPipe(p);
}

QString EstimateCheckReport(const EstimateCheckInput &input)
{
    const QString CRLF = u"\r\n"_s;
    QString report = u"[设计校核("_s + CheckStandardName() + u")]"_s + CRLF;
    const CheckFindings findings = CheckEstimate(input);
    if (findings.empty())
        report += u"  "_s + PassedText() + CRLF;
    for (const CheckFinding &f : findings)
        report += u"  "_s + FindingLine(f) + CRLF;
    // The extra CRLF ends the block with an empty line.
    return report + CRLF;
}

} // namespace pluvenor
