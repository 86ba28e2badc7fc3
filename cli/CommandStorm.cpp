// Design storms from the city's formula: storm table (the intensity table and its IDF
// curves) and storm chicago (the Chicago design storm and its hyetograph).
#include "CliCommand.h"
#include "CliSession.h"

#include "StormCharts.h"
#include "common/FileWrite.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "storm/ChicagoStorm.h"
#include "storm/StormIntensity.h"
#include "storm/StormTable.h"

#include <QChart>

#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

// One usage text covers both subcommands and is printed for any argument error they share.
const QString Usage = u"用法：pluvenor-cli storm table PROVINCE CITY [--formula N] [--P 2,3,5,10,20,50,100] "
                      "[--t 5,10,15,20,30,45,60,90,120,150,180] [--unit L/s.ha|mm/min|mm/h] [--picture FILE] "
                      "[--linear-t]\n"
                      "      pluvenor-cli storm chicago PROVINCE CITY [--formula N] --P 3 --duration 180 --step 5 "
                      "--peak 0.43 [-o rain.csv] [--picture rain.png]"_s;

// Every usage error ends with exit code 2.
int usageError()
{
    err(Usage);
    return 2;
}

// Both subcommands share one set of options; each run function rejects the options that belong to
// the other.
void declareStorm(CommandLine &cl)
{
    cl.addArgument(u"table|chicago"_s,
                   u"the intensity table (暴雨强度查算表) or the Chicago design storm (芝加哥雨型)"_s);
    cl.addArgument(u"PROVINCE"_s, u"the province, as in the province box"_s);
    cl.addArgument(u"CITY"_s, u"the city, as in the city box"_s);
    cl.addOption({u"formula"_s}, u"formula item N of the list, 1-based, where the city has no automatic choice"_s,
                 u"N"_s);
    cl.addOption({u"P"_s}, u"table: return periods, comma-separated (default 2,3,5,10,20,50,100); chicago: P (years)"_s,
                 u"P"_s);
    cl.addOption({u"t"_s},
                 u"table: durations in minutes, comma-separated (default 5,10,15,20,30,45,60,90,120,150,180)"_s,
                 u"LIST"_s);
    cl.addOption({u"unit"_s}, u"table: L/s.ha (default, 2 decimals), mm/min (3) or mm/h (1)"_s, u"UNIT"_s);
    cl.addOption({u"linear-t"_s}, u"table: a linear duration axis in the picture (default logarithmic)"_s);
    cl.addOption({u"duration"_s}, u"chicago: the storm's duration T in minutes, 1 to 2880"_s, u"T"_s);
    cl.addOption({u"step"_s}, u"chicago: the block length Δt in minutes; it divides T"_s, u"DT"_s);
    cl.addOption({u"peak"_s}, u"chicago: the peak position r, 0 < r < 1 (the peak at r·T)"_s, u"R"_s);
    cl.addOption({u"o"_s, u"output"_s}, u"chicago: write the storm as a CSV file instead of printing it"_s, u"FILE"_s);
    cl.addOption({u"picture"_s}, u"draw the IDF curves (table) or the hyetograph (chicago): .png, .svg or .pdf"_s,
                 u"FILE"_s);
    cl.setNotes(u"table prints \"历时min\" and the P values, then one line per t with the intensities, tab-separated;\n"
                "the formula of each cell is the one the calculation uses for that P and t (the city's automatic\n"
                "choice included); a cell no formula applies to reads \"-\".\n"
                "chicago prints one line per block: its start minute, its intensity in mm/h and the cumulative\n"
                "depth in mm at its end, then \"总雨量mm\" and the total. The formula is the one the calculation\n"
                "uses for P at t = T, and must have the form i = A/(t+b)^n (q-type formulas are converted with\n"
                "1 L/s.ha = 0.006 mm/min).\n"
                "Exit codes: 0 done; 1 no intensity (table: no cell has one), a formula of another form, or a\n"
                "file not written; 2 bad arguments or an invalid box (\"出错：[降雨历时T]…\"). Each list of the\n"
                "table (--P, --t) takes at most 100 values; the cells without a formula are named once."_s);
}

// The place and formula item as the main window would have them selected.
int prepare(CommandLine &cl, Session *&s, const QStringList &a)
{
    // s is an out-parameter for the caller. a[0] is the subcommand, so a[1] and a[2] are province
    // and city; runStorm has already made sure there are exactly three arguments.
    s = cl.session();
    if (!s)
        return 1;
    if (int rc = selectPlace(*s, a[1], a[2]))
        return rc;
    return selectFormula(s->model(), cl);
}

// The chart is moved into SaveChartPicture; an empty error string means the file was saved.
int savePicture(std::unique_ptr<QChart> chart, const QString &caption, const QString &path)
{
    const QString error = SaveChartPicture(std::move(chart), caption, path);
    if (error.isEmpty())
        return 0;
    err(u"出错：图片“%1”没有保存：%2"_s.arg(path, error));
    return 1;
}

// All options are checked before prepare opens the session, so invalid input exits with 2 without
// loading the database.
int runTable(CommandLine &cl, const QStringList &a)
{
    QList<double> P, t;
    // A missing option falls back to its default list text, so defaults go through the same reader
    // and checks as typed lists.
    for (const auto &[option, list, label, defaults] :
         {std::tuple{u"P"_s, &P, StormTableLabelP(), DefaultStormTableP()},
          std::tuple{u"t"_s, &t, StormTableLabelT(), DefaultStormTableT()}}) {
        if (const QString error = ReadStormTableList(cl.isSet(option) ? cl.value(option) : defaults, label, *list);
            !error.isEmpty()) {
            err(error);
            return 2;
        }
    }
    // Without --unit the table is in L/s.ha; ParseIntensityUnit returns no value for unknown text.
    const std::optional<IntensityUnit> unit
        = cl.isSet(u"unit"_s) ? ParseIntensityUnit(cl.value(u"unit"_s)) : IntensityUnit::Lsha;
    if (!unit) {
        err(u"出错：单位应为L/s.ha、mm/min或mm/h"_s);
        return 2;
    }
    const QString picture = cl.value(u"picture"_s);
    // The picture path is checked only when the option is set; an unset option reads as empty and
    // no picture is drawn.
    if (cl.isSet(u"picture"_s) && !IsChartPictureName(picture)) {
        err(u"出错：图片文件应为.png、.svg或.pdf格式"_s);
        return 2;
    }
    // Options of chicago given to table are a usage error instead of being silently ignored.
    if (cl.isSet(u"duration"_s) || cl.isSet(u"step"_s) || cl.isSet(u"peak"_s) || cl.isSet(u"output"_s))
        return usageError();
    Session *s = nullptr;
    if (int rc = prepare(cl, s, a))
        return rc;
    // The table takes its intensities from the model's selected place and formula, for each P and
    // t pair.
    const StormTable table = MakeStormTable(ModelStormIntensity(s->model()), P, t);
    const QStringList messages = StormTableMessages(table);
    // The table as it stands, "-" where no formula applies; an error only when no cell has an
    // intensity.
    out(StormTableText(table, *unit));
    // The table text has already been printed. Only when no cell was computed do the messages
    // become errors, prefixed with 出错, and the exit code is 1. Otherwise they are printed as plain
    // notes and the run goes on.
    if (std::none_of(table.cells.cbegin(), table.cells.cend(), [](const auto &c) { return c.computed; })) {
        for (const QString &m : messages)
            err(u"出错："_s + m);
        return 1;
    }
    for (const QString &m : messages)
        err(m);
    if (!cl.isSet(u"picture"_s))
        return 0;
    // The duration axis is logarithmic unless --linear-t is given.
    return savePicture(MakeIdfChart(table, *unit, !cl.isSet(u"linear-t"_s),
                                    IdfTitle(s->model().SelectedProvince, s->model().SelectedCity)),
                       IdfCaption(table), picture);
}

int runChicago(CommandLine &cl, const QStringList &a)
{
    // All four storm inputs are required; any missing one gives the usage text and exit code 2.
    for (const QString &required : {u"P"_s, u"duration"_s, u"step"_s, u"peak"_s})
        if (!cl.isSet(required))
            return usageError();
    // Options of table given to chicago are rejected the same way.
    if (cl.isSet(u"t"_s) || cl.isSet(u"unit"_s) || cl.isSet(u"linear-t"_s))
        return usageError();
    double P = 0;
    ChicagoInputs inputs;
    // ReadChicagoBoxes fills P and inputs from the four texts; a non-empty result is the box error
    // and gives exit code 2.
    const QString boxError = ReadChicagoBoxes(
        {cl.value(u"P"_s), cl.value(u"duration"_s), cl.value(u"step"_s), cl.value(u"peak"_s)}, P, inputs);
    if (!boxError.isEmpty()) {
        err(boxError);
        return 2;
    }
    const QString picture = cl.value(u"picture"_s);
    if (cl.isSet(u"picture"_s) && !IsChartPictureName(picture)) {
        err(u"出错：图片文件应为.png、.svg或.pdf格式"_s);
        return 2;
    }
    Session *s = nullptr;
    if (int rc = prepare(cl, s, a))
        return rc;
    const ModelChicagoStorm made = ChicagoStormOfModel(s->model(), P, inputs); // an Error: "出错：…", exit 1
    const ChicagoStorm &storm = made.storm;
    // -o replaces printing with a CSV file. A failed write exits with 1 before any picture is
    // drawn.
    if (cl.isSet(u"output"_s)) {
        const QString path = cl.value(u"output"_s);
        if (const QString error = WriteWholeFile(path, ChicagoStormCsv(storm)); !error.isEmpty()) {
            err(u"出错：文件“%1”没有保存：%2"_s.arg(path, error));
            return 1;
        }
    } else {
        out(ChicagoStormText(storm));
    }
    if (!cl.isSet(u"picture"_s))
        return 0;
    // The title carries the place, P and the duration T.
    const QString title = ChicagoTitle(s->model().SelectedProvince, s->model().SelectedCity, P, inputs.duration);
    return savePicture(MakeHyetographChart(storm, inputs, title),
                       ChicagoCaption(made.atT, made.formula, P, inputs, storm), picture);
}

// The first argument selects the subcommand; a wrong count or an unknown word gives the usage
// text.
int runStorm(CommandLine &cl)
{
    const QStringList a = cl.arguments();
    if (a.size() != 3)
        return usageError();
    if (a[0] == u"table"_s)
        return runTable(cl, a);
    if (a[0] == u"chicago"_s)
        return runChicago(cl, a);
    return usageError();
}

} // namespace

// One entry; runStorm dispatches between table and chicago.
QList<CliCommand> stormCommands()
{
    return {
        {u"storm"_s, u"storm table|chicago PROVINCE CITY ..."_s,
         u"the intensity table and IDF curves, or the Chicago design storm and its hyetograph"_s, declareStorm,
         runStorm, true},
    };
}

} // namespace pluvenor::cli
