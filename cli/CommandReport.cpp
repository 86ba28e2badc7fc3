// The whole calculation of the main window for modes 1-3: report.
#include "CliCommand.h"
#include "CliSession.h"

#include "common/Error.h"
#include "documents/ReportPdf.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

// Options that fill a box, with the box they fill.
struct BoxOption {
    // The option name without dashes; it is also the key for reading the value back in runReport.
    const char16_t *name;
    // The main window box that receives the option's text unchanged.
    Box box;
    const char16_t *description;
};

// One table drives both the declared options and the boxes filled from them, so a new entry here
// gives both an option and its box.
const BoxOption boxOptions[] = {
    {u"P", Box::RepeatYear, u"return period P (years)"},
    {u"t", Box::StormTime, u"rainfall duration t (min)"},
    {u"F", Box::FlowArea, u"catchment area F (m²); \"100\" when left out"},
    {u"psi", Box::RunoffCoefficient, u"runoff coefficient ψ"},
    {u"k", Box::FlowK, u"factor k of the design flow"},
    {u"n", Box::PipeNum, u"number of pipes (roof buckets)"},
    {u"slope", Box::HengGuanPoDu, u"slope of the outlet or outdoor pipe, or of the ditch"},
    {u"suspended-slope", Box::XuanDiaoGuanPoDu, u"slope of the suspended pipe (mode 2)"},
    {u"ditch-width", Box::GouKuan, u"ditch width (mode 3)"},
    {u"roughness", Box::GouCuCaoXiShu, u"roughness of the ditch (mode 3)"},
    {u"side-slope", Box::BianPoXiShu, u"side slope of a trapezoidal ditch (mode 3)"},
};

void declareReport(CommandLine &cl)
{
    // Mode has no default: runReport rejects a missing or non-numeric value, and any value outside
    // 1 to 3.
    cl.addOption({u"mode"_s}, u"1 roof, one bucket per pipe; 2 roof, several buckets; 3 outdoor estimate (required)"_s,
                 u"1|2|3"_s);
    cl.addOption({u"province"_s}, u"the province, as in the province box (required)"_s, u"P"_s);
    cl.addOption({u"city"_s}, u"the city, as in the city box (required)"_s, u"C"_s);
    cl.addOption({u"formula"_s}, u"formula item N of the list, 1-based, where the city has no automatic choice"_s,
                 u"N"_s);
    // Every box option takes one value, shown as X in the help.
    for (const BoxOption &o : boxOptions)
        cl.addOption({QString::fromUtf16(o.name)}, QString::fromUtf16(o.description), u"X"_s);
    cl.addOption({u"material"_s}, u"the pipe material; in mode 3 also 矩形明沟 and 梯形明沟"_s, u"NAME"_s);
    cl.addOption({u"by-inner"_s}, u"size pipes by their inner diameter (the default)"_s);
    cl.addOption({u"no-by-inner"_s}, u"size pipes by their nominal diameter"_s);
    cl.addOption({u"pdf"_s}, u"also write the report as a PDF file (A4, with its page header and page numbers)"_s,
                 u"FILE"_s);
    cl.setNotes(u"Options take the texts a user types into the boxes; a left-out option takes the text the mode\n"
                "puts into its box. Materials: the pipe list of the program; in mode 3 also 矩形明沟 and 梯形明沟."_s);
}

// The order matters: place, formula, mode, then the given boxes and material, and only then one
// calculation.
int runReport(CommandLine &cl)
{
    if (cl.bothSet(u"by-inner"_s, u"no-by-inner"_s))
        return 2;
    bool ok = false;
    // toInt clears ok for text such as "abc", and "4" fails the range test; either gives the usage
    // line and exit code 2.
    const int mode = cl.value(u"mode"_s).toInt(&ok);
    if (!ok || mode < 1 || mode > 3 || !cl.isSet(u"province"_s) || !cl.isSet(u"city"_s)) {
        err(u"用法：pluvenor-cli report --mode 1|2|3 --province P --city C [选项]（见 --help）"_s);
        return 2;
    }
    Session *s = cl.session();
    if (!s)
        return 1;
    StormCalcModel &m = s->model();
    // Suppression keeps the place, formula, mode and box changes below from each starting a
    // calculation; calculate(*s) at the end runs the single one.
    m.SuppressCalc = true;
    if (int rc = selectPlace(*s, cl.value(u"province"_s), cl.value(u"city"_s)))
        return rc;
    if (int rc = selectFormula(m, cl))
        return rc;
    // The mode click fills its own default box texts, so it must come before the options are
    // copied in, or it would overwrite them.
    m.RadioButton1Click(mode);
    for (const BoxOption &o : boxOptions) {
        const QString name = QString::fromUtf16(o.name);
        if (cl.isSet(name))
            m.edit(o.box) = cl.value(name);
    }
    if (cl.isSet(u"material"_s)) {
        const QString material = cl.value(u"material"_s);
        // indexOf returns -1 for a name that is not in the material box, which becomes exit code 2
        // with the choices listed.
        const int i = int(m.pipeBox.items.indexOf(material));
        if (i < 0) {
            err(u"出错：没有找到管道材质“%1”，可选：%2"_s.arg(material, m.pipeBox.items.join(u"、"_s)));
            return 2;
        }
        m.pipeBox.select(i);
    }
    // Inner diameters are the default; only --no-by-inner switches to nominal ones.
    m.calcByInner = !cl.isSet(u"no-by-inner"_s);
    m.cbb_PipeChange(); // lays out the material's inputs; the calculation is still suppressed
    // The report text is printed only when the calculation returns 0.
    const int rc = calculate(*s);
    if (rc == 0)
        out(m.memo);
    // The PDF is written only after a successful calculation. If writing it throws, the exit code
    // is 1 even though the report has already been printed.
    if (rc == 0 && cl.isSet(u"pdf"_s)) {
        try {
            WriteReportPdf(cl.value(u"pdf"_s), PrintedReportOf(m));
        } catch (const Error &e) {
            err(u"出错："_s + e.message());
            return 1;
        }
    }
    // The calculation's own exit code passes through unchanged.
    return rc;
}

} // namespace

QList<CliCommand> reportCommands()
{
    return {
        {u"report"_s, u"report --mode 1|2|3 --province P --city C [options]"_s,
         u"the whole calculation of the main window for modes 1-3; prints the report as the window shows it"_s,
         declareReport, runReport, true},
    };
}

} // namespace pluvenor::cli
