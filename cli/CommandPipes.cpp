// The pipe materials of the program (shipped and the user's own), or the diameters of one:
// what a script needs to write a network data file.
#include "CliCommand.h"
#include "CliSession.h"

#include "common/NumberText.h"
#include "hydraulics/PipeCatalogue.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

// The single argument is optional; its presence switches runPipes from listing every material to
// listing one material's diameters.
void declarePipes(CommandLine &cl)
{
    cl.addArgument(u"[MATERIAL]"_s, u"a material of the list: its diameters"_s);
    cl.setNotes(u"Without MATERIAL: one line per material, tab-separated: name, class, prefix, roughness,\n"
                "nominal diameters and inner diameters (each joined by |). With MATERIAL: one line per\n"
                "diameter: the text of the table's diameter column, nominal, inner (mm)."_s);
}

int runPipes(CommandLine &cl)
{
    // Zero arguments list all materials and one lists diameters; more than one is a usage error
    // with exit code 2.
    const QStringList args = cl.arguments();
    if (args.size() > 1) {
        err(u"用法：pluvenor-cli pipes [MATERIAL]"_s);
        return 2;
    }
    Session *s = cl.session();
    if (!s)
        return 1;
    PipeCatalogue &catalogue = s->model().catalogue();
    // The one list of names serves both for the full listing and for checking the requested
    // material.
    const QStringList names = catalogue.ListPipeMaterials();
    if (args.isEmpty()) {
        // Each material becomes one tab-separated line; roughness goes through GeneralNumberText,
        // and both diameter lists are joined with | so that they stay inside one column.
        for (const QString &name : names) {
            const TPipeMaterial m = catalogue.LoadPipeMaterial(name);
            out(QStringList{name, m.pipeType, m.prefix, GeneralNumberText(m.roughness), m.diameters.join(u'|'),
                            m.innerDiameters.join(u'|')}
                    .join(u'\t')
                + u'\n');
        }
        return 0;
    }
    // An unknown name exits with 2 and lists every valid name, joined with 、.
    if (!names.contains(args[0])) {
        err(u"出错：没有找到管道材质“%1”，可选：%2"_s.arg(args[0], names.join(u"、"_s)));
        return 2;
    }
    const TPipeMaterial m = catalogue.LoadPipeMaterial(args[0]);
    // One line per nominal diameter. value(i) gives an empty string where the inner list is
    // shorter, so each line still has three columns; with diameters {110, 160}, inner {103} and
    // prefix dn, the second line is "dn160\t160\t".
    for (qsizetype i = 0; i < m.diameters.size(); ++i)
        out(QStringList{m.prefix + m.diameters[i], m.diameters[i], m.innerDiameters.value(i)}.join(u'\t') + u'\n');
    return 0;
}

} // namespace

QList<CliCommand> pipesCommands()
{
    return {
        {u"pipes"_s, u"pipes [MATERIAL]"_s,
         u"the pipe materials (name, class, prefix, roughness, nominal|inner diameters), or the diameters of MATERIAL"_s,
         declarePipes, runPipes, true},
    };
}

} // namespace pluvenor::cli
