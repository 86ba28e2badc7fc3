// network check: the sewer line of a data file calculated as network calc does, then the
// findings of the design checks (GB 50014-2021), one tab-separated line each.
#include "CliCommand.h"
#include "CliSession.h"

#include "network/NetworkCalc.h"
#include "network/NetworkChecks.h"
#include "network/StormCalcModelNetworkDriver.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

// Of CommandNetwork.cpp: the data file read into a table, and mode 4 prepared from the
// options of network calc.
bool LoadNetworkTable(const QString &path, NetworkTable &table);
int PrepareNetworkModel(CommandLine &cl, Session &s);

namespace {
class CheckNetworkUi : public NetworkUserInterface {
public:
    void showMessage(NetworkIcon, const QString &, const QString &text) override { messages << text; }
    bool askOkCancel(NetworkIcon, const QString &, const QString &) override { return true; }
    QString askSaveFileName(const QString &, const QString &) override { return QString(); }
    QString askOpenFileName(const QString &) override { return QString(); }
    QStringList messages;
};
} // namespace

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
    Session *s = cl.session();
    if (!s)
        return 1;
    if (int rc = PrepareNetworkModel(cl, *s))
        return rc;
    StormCalcModel &m = s->model();
    m.SuppressCalc = false;

    CheckNetworkUi ui;
    StormCalcModelNetworkDriver driver(m);
    const NetworkCalcResult result
        = CalcDetailNetwork(table, driver, ui, cl.isSet(u"repeat"_s) ? CalcPass::Repeat : CalcPass::Initial);
    if (!s->ui().balloon.isEmpty()) {
        err(s->ui().balloon); // a box of mode 4 that holds no valid number
        return 2;
    }
    const CheckFindings findings = NetworkFindings(table, CatalogueLookup(m.catalogue()));
    QString text;
    for (const CheckFinding &f : findings)
        text += FindingTexts(f).mid(0, 6).join(u'\t') + u'\n';
    out(text);
    if (result == NetworkCalcResult::Stopped) {
        for (const QString &e : s->ui().errors)
            err(e);
        for (const QString &e : ui.messages)
            err(e);
        return 1;
    }
    return CheckSummaryText(findings) == SeverityText(CheckSeverity::Error) ? 1 : 0;
}

} // namespace pluvenor::cli
