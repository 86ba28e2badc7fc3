// network check: the sewer line of a data file calculated as network calc does, then the
// findings of the design checks (GB 50014-2021), one tab-separated line each.
#include "CommandNetwork.h"

#include "network/NetworkChecks.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

// Exit 0 when no finding is an error, 1 when one is or the calculation stopped, 2 for bad
// arguments or an unreadable file.
int NetworkCheckCommand(CommandLine &cl, const QString &file)
{
    if (!cl.isSet(u"province"_s) || !cl.isSet(u"city"_s)) {
        err(u"出错：需要 --province 和 --city"_s);
        return 2;
    }
    if (cl.bothSet(u"by-inner"_s, u"no-by-inner"_s))
        return 2;
    NetworkTable table;
    if (!LoadNetworkTable(file, table))
        return 2;
    if (int rc = ApplyNetworkLineInputs(cl, table))
        return rc;
    Session *s = cl.session();
    if (!s)
        return 1;
    if (int rc = PrepareNetworkModel(cl, *s))
        return rc;
    StormCalcModel &m = s->model();
    m.SuppressCalc = false;

    const LineCalculation calculation = CalculateLine(cl, *s, table);
    if (calculation.exitCode)
        return calculation.exitCode;
    const CheckFindings findings = NetworkFindings(table, CatalogueLookup(m.catalogue()));
    QString text;
    for (const CheckFinding &f : findings)
        text += FindingTexts(f).mid(0, 6).join(u'\t') + u'\n';
    out(text);
    if (calculation.result == NetworkCalcResult::Stopped) {
        PrintLineStop(*s, calculation);
        return 1;
    }
    return CheckSummaryText(findings) == SeverityText(CheckSeverity::Error) ? 1 : 0;
}

} // namespace pluvenor::cli
