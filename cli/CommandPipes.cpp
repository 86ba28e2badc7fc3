// pluvenor-cli pipes [MATERIAL]: the pipe materials of the program (shipped and the user's
// own), or the diameters of one material — what a script needs to write a network file.
#include "CommandSession.h"
#include "NetworkCommands.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "hydraulics/PipeCatalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;
using namespace pluvenor::cli;

int runPipesCommand(const QStringList &arguments)
{
    QCommandLineParser p;
    p.addOption({u"program-dir"_s, QString(), u"DIR"_s});
    const QString usage = u"用法：pluvenor-cli pipes [MATERIAL]"_s;
    if (!p.parse(QStringList{u"pluvenor-cli"_s} + arguments)) {
        writeErr(u"出错："_s + p.errorText());
        writeErr(usage);
        return 2;
    }
    const QStringList pos = p.positionalArguments();
    if (pos.isEmpty() || pos[0] != u"pipes"_s || pos.size() > 2) {
        writeErr(usage);
        return 2;
    }
    const QString programDir = p.isSet(u"program-dir"_s) ? p.value(u"program-dir"_s) : QCoreApplication::applicationDirPath();
    if (!QFileInfo(programDir).isDir()) {
        writeErr(u"出错：程序目录不存在：%1"_s.arg(programDir));
        return 2;
    }
    try {
        CommandSession session(programDir);
        if (!session.open())
            return 1;
        PipeCatalogue &catalogue = session.model().catalogue();
        const QStringList names = catalogue.ListPipeMaterials();
        if (pos.size() == 1) {
            // name, class, prefix, roughness, nominal diameters, inner diameters
            for (const QString &name : names) {
                const TPipeMaterial m = catalogue.LoadPipeMaterial(name);
                writeOut(QStringList{name, m.pipeType, m.prefix, GeneralNumberText(m.roughness),
                                     m.diameters.join(u'|'), m.innerDiameters.join(u'|')}.join(u'\t') + u'\n');
            }
            return 0;
        }
        if (!names.contains(pos[1])) {
            writeErr(u"出错：没有找到管道材质“%1”，可选：%2"_s.arg(pos[1], names.join(u"、"_s)));
            return 2;
        }
        // One line per diameter: the text of the table's diameter column, nominal, inner.
        const TPipeMaterial m = catalogue.LoadPipeMaterial(pos[1]);
        for (qsizetype i = 0; i < m.diameters.size(); ++i)
            writeOut(QStringList{m.prefix + m.diameters[i], m.diameters[i], m.innerDiameters.value(i)}.join(u'\t') + u'\n');
        return 0;
    } catch (const Error &e) {
        writeErr(u"出错："_s + e.message());
        return 1;
    }
}
