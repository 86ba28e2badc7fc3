// Commands of the formula database and the evaluator: key, provinces, cities, eval,
// formulas, intensity.
#include "CliCommand.h"
#include "CliSession.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "database/PinyinKeys.h"
#include "formula/TFormula.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

int runKey(CommandLine &cl)
{
    // The table entry declares one argument and leaves checksArguments false, so exactly one
    // positional argument is present here.
    out(FirstLetterKey(cl.arguments()[0]) + u'\n');
    return 0;
}

int runEval(CommandLine &cl)
{
    try {
        // Each call uses a fresh evaluator. Evaluation errors arrive as Error exceptions and
        // become exit code 1 with their message.
        out(GeneralNumberText(TFormula().Calc(cl.arguments()[0])) + u'\n');
        return 0;
    } catch (const Error &e) {
        err(e.message());
        return 1;
    }
}

int runProvinces(CommandLine &cl)
{
    // A null session means the database failed to open and its message has already been printed.
    Session *s = cl.session();
    if (!s)
        return 1;
    out(s->model().ProvinceKeys.names().join(u'\n') + u'\n');
    return 0;
}

int runCities(CommandLine &cl)
{
    Session *s = cl.session();
    if (!s)
        return 1;
    // A null QString selects only the province, which fills CityKeys with that province's cities.
    if (int rc = selectPlace(*s, cl.arguments()[0], QString()))
        return rc;
    const QStringList names = s->model().CityKeys.names();
    // An empty list prints nothing, not a blank line.
    out(names.join(u'\n') + (names.isEmpty() ? u""_s : u"\n"_s));
    return 0;
}

int runFormulas(CommandLine &cl)
{
    Session *s = cl.session();
    if (!s)
        return 1;
    if (int rc = selectPlace(*s, cl.arguments()[0], cl.arguments()[1]))
        return rc;
    const StormCalcModel &m = s->model();
    for (const FormulaItem &item : m.formulaItems) {
        // An item without a formula prints its text alone, without the tab column.
        if (!item.formula) {
            out(item.text + u'\n');
            continue;
        }
        // BuildFormulaTexts works on a copy, so listing the formulas leaves the model's formula
        // objects unchanged.
        TFormulaObject copy = *item.formula;
        BuildFormulaTexts(copy);
        out(item.text + u'\t' + copy.A_显示公式 + u'\n');
    }
    // The notice is always the last line, even when it is empty.
    out(m.notice + u'\n');
    return 0;
}

void declareIntensity(CommandLine &cl)
{
    cl.addArgument(u"PROVINCE"_s, u"the province, as in the province box"_s);
    cl.addArgument(u"CITY"_s, u"the city, as in the city box"_s);
    cl.addOption({u"P"_s}, u"the return period P in years (required)"_s, u"X"_s);
    cl.addOption({u"t"_s}, u"the rainfall duration t in minutes (required)"_s, u"Y"_s);
    cl.addOption({u"formula"_s},
                 u"formula item N of the list, 1-based (default 1) where the city has no automatic choice"_s, u"N"_s);
}

int runIntensity(CommandLine &cl)
{
    const QStringList a = cl.arguments();
    // The table marks this command as checking its own arguments, because --P and --t are required
    // options that the generic count of positional arguments does not cover.
    if (a.size() != 2 || !cl.isSet(u"P"_s) || !cl.isSet(u"t"_s)) {
        err(u"用法：pluvenor-cli intensity PROVINCE CITY --P X --t Y [--formula N]"_s);
        return 2;
    }
    Session *s = cl.session();
    if (!s)
        return 1;
    if (int rc = selectPlace(*s, a[0], a[1]))
        return rc;
    if (int rc = selectFormula(s->model(), cl))
        return rc;
    // The intensity comes from the single-roof mode: its start texts with only the return period
    // and duration replaced, its default material, and byInner set.
    std::array<QString, BoxCount> texts = ModeStartTexts(ModeRoofSingle);
    texts[size_t(Box::RepeatYear)] = cl.value(u"P"_s);
    texts[size_t(Box::StormTime)] = cl.value(u"t"_s);
    StormResult r;
    if (int rc
        = calculate(*s, InputsOfPlace(*s, ModeRoofSingle, texts, DefaultMaterialOfMode(*s, ModeRoofSingle), true), r))
        return rc;
    // The intensity is printed in its three units, one per line, before the report.
    out(u"q=%1\ni_min=%2\ni_h=%3\n"_s.arg(GeneralNumberText(r.intensityLsha), GeneralNumberText(r.intensityMmMin),
                                          GeneralNumberText(r.intensityMmH)));
    out(r.report);
    return 0;
}

} // namespace

// "provinces" has no declare function, so it accepts only the global options; "intensity" is the
// only entry that sets checksArguments.
QList<CliCommand> formulaCommands()
{
    return {
        {u"key"_s, u"key TEXT"_s, u"the pinyin-initial search key of TEXT"_s,
         [](CommandLine &cl) { cl.addArgument(u"TEXT"_s, u"a province or city name"_s); }, runKey},
        {u"provinces"_s, u"provinces"_s, u"the province list, in the order of the province box"_s, nullptr,
         runProvinces},
        {u"cities"_s, u"cities PROVINCE"_s, u"the cities of PROVINCE, in the order of the city box"_s,
         [](CommandLine &cl) { cl.addArgument(u"PROVINCE"_s, u"the province, as in the province box"_s); }, runCities},
        {u"eval"_s, u"eval EXPRESSION"_s, u"the value of a formula text (the program's evaluator)"_s,
         [](CommandLine &cl) {
             cl.addArgument(u"EXPRESSION"_s, u"a formula text, e.g. \"2011*(1+0.811*(10g5))/(5+8)^(0.711)\""_s);
         },
         runEval},
        {u"formulas"_s, u"formulas PROVINCE CITY"_s,
         u"the formula list of CITY: item text, tab, display text; last line the notice line"_s,
         [](CommandLine &cl) {
             cl.addArgument(u"PROVINCE"_s, u"the province, as in the province box"_s);
             cl.addArgument(u"CITY"_s, u"the city, as in the city box"_s);
         },
         runFormulas},
        {u"intensity"_s, u"intensity PROVINCE CITY --P X --t Y [--formula N]"_s,
         u"the intensity as the main window computes it: q=, i_min=, i_h=, then the report"_s, declareIntensity,
         runIntensity, true},
    };
}

} // namespace pluvenor::cli
