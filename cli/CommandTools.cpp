// pluvenor-cli pipe-tool and ditch-tool: the two tool windows without a window. Each prints
// the result line as the window's result label shows it.
#include "CommandTools.h"

#include "calc/StormCalcModel.h"
#include "hydraulics/PipeCatalogue.h"
#include "tools/DitchTool.h"
#include "tools/PipeTool.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

void printLine(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// What the windows would show: message boxes and the balloon hint.
class ToolRecorder : public ToolUserInterface {
public:
    void showMessage(MessageKind, const QString &, const QString &text) override { messages << text; }
    void showBalloon(ToolBox, const QString &text) override { balloon = text; }
    void hideBalloon() override { balloon.clear(); }

    QStringList messages;
    QString balloon;
};

int usage(const QString &text)
{
    printLine(stderr, u"用法："_s + text);
    return 2;
}

int notFound(const QString &what, const QString &value, const QStringList &choices)
{
    printLine(stderr, u"出错：没有找到%1“%2”，可选：%3"_s.arg(what, value, choices.join(u"、"_s)));
    return 2;
}

// The flow unit's index in the unit box; -1 for a unit the box does not have.
int flowUnitIndex(const QMap<QString, QString> &options)
{
    return int(FlowUnitItems().indexOf(options.value(u"--flow-unit"_s, FlowUnitItems().first())));
}

// The outcome of a tool calculation as exit code: a refused input gives the balloon's
// text and 2, a failed search the window's message and 1.
int finish(const ToolRecorder &ui, bool done, const QString &resultLine, const QString &failure)
{
    if (!ui.balloon.isEmpty()) {
        printLine(stderr, ui.balloon);
        return 2;
    }
    if (!done) {
        printLine(stderr, failure);
        return 1;
    }
    printLine(stdout, resultLine);
    return 0;
}

} // namespace

const char *const ToolCommandsUsage =
    R"(  pipe-tool --material NAME --flow X [--flow-unit L/s|m3/s|m3/h]
            (--slope S | --diameter TEXT) [--by-inner | --no-by-inner]
                                雨水管优化计算: the smallest diameter for slope S (‰), or the
                                smallest slope for the diameter TEXT as the diameter list
                                shows it (e.g. dn300); prints the result line of the window
  ditch-tool [--shape 矩形明沟|梯形明沟] [--width B] [--roughness N] [--gradient I]
            [--side-slope M] (--depth H | --flow Q [--flow-unit L/s|m3/s|m3/h])
                                矩形(梯形)明沟计算: the flow at depth H (m) or the depth for
                                flow Q; left-out options take the window's defaults (0.40,
                                0.013, 0.005, 2.00; depth 0.20)
)";

int runPipeToolCommand(StormCalcModel &model, const QMap<QString, QString> &options,
                       const QStringList &flags)
{
    const QString usageText = u"pluvenor-cli pipe-tool --material NAME --flow X [--flow-unit L/s|m3/s|m3/h] "
                              "(--slope S | --diameter TEXT) [--by-inner | --no-by-inner]"_s;
    const bool slopeGiven = options.contains(u"--slope"_s);
    const bool diameterGiven = options.contains(u"--diameter"_s);
    if (!options.contains(u"--material"_s) || !options.contains(u"--flow"_s) || slopeGiven == diameterGiven
        || (flags.contains(u"--by-inner"_s) && flags.contains(u"--no-by-inner"_s)))
        return usage(usageText);
    const int unit = flowUnitIndex(options);
    if (unit < 0)
        return notFound(u"流量单位"_s, options[u"--flow-unit"_s], FlowUnitItems());

    ToolRecorder ui;
    PipeToolModel tool(model.catalogue(), ui);
    tool.pipeBox = MaterialItemsForTool(model.pipeBox);
    const QString material = options[u"--material"_s];
    const int materialIndex = int(tool.pipeBox.items.indexOf(material));
    if (materialIndex < 0)
        return notFound(u"管道材质"_s, material, tool.pipeBox.items);
    tool.pipeBox.select(materialIndex);
    tool.flow = options[u"--flow"_s];
    tool.flowUnit = unit;
    tool.calcByInner = !flags.contains(u"--no-by-inner"_s);
    tool.byPoDu = slopeGiven;
    tool.poDu = options.value(u"--slope"_s, u"10"_s);
    tool.rb_ByPoDuClick();
    // Choosing the material fills the diameter list (and calculates, unseen).
    tool.cbb_PipeChange();
    ui.messages.clear();
    if (diameterGiven) {
        const QString diameter = options[u"--diameter"_s];
        const int i = int(tool.diameterBox.items.indexOf(diameter));
        if (i < 0)
            return notFound(u"管径"_s, diameter, tool.diameterBox.items);
        tool.diameterBox.select(i);
    }
    tool.windowVisible = true;
    const bool done = tool.DoCalc() == PipeToolModel::Outcome::Done;
    return finish(ui, done, tool.realFlow, ui.messages.value(0));
}

int runDitchToolCommand(const QMap<QString, QString> &options, const QStringList &)
{
    const QString usageText = u"pluvenor-cli ditch-tool [--shape 矩形明沟|梯形明沟] [--width B] [--roughness N] "
                              "[--gradient I] [--side-slope M] (--depth H | --flow Q [--flow-unit L/s|m3/s|m3/h])"_s;
    const bool flowGiven = options.contains(u"--flow"_s);
    if (flowGiven && options.contains(u"--depth"_s))
        return usage(usageText);
    if (!flowGiven && options.contains(u"--flow-unit"_s))
        return usage(usageText);
    const int unit = flowUnitIndex(options);
    if (unit < 0)
        return notFound(u"流量单位"_s, options[u"--flow-unit"_s], FlowUnitItems());

    ToolRecorder ui;
    DitchToolModel tool(ui);
    if (options.contains(u"--shape"_s)) {
        const int shape = int(tool.shapeBox.items.indexOf(options[u"--shape"_s]));
        if (shape < 0)
            return notFound(u"明沟样式"_s, options[u"--shape"_s], tool.shapeBox.items);
        tool.shapeBox.select(shape);
    }
    tool.cbb_MingGouStyleChange();
    const std::pair<const char16_t *, QString *> texts[] = {
        {u"--width", &tool.gouKuan},        {u"--roughness", &tool.cuCaoXiShu},
        {u"--gradient", &tool.shuiLiPoJiang}, {u"--side-slope", &tool.bianPoXiShu},
        {u"--depth", &tool.shuiShen},       {u"--flow", &tool.liuLiang}};
    for (const auto &[option, field] : texts)
        if (options.contains(QString::fromUtf16(option)))
            *field = options[QString::fromUtf16(option)];
    tool.byShuiShen = !flowGiven;
    tool.liuLiangUnit = unit;
    tool.rb_ByShuiShenClick();
    const DitchToolModel::Outcome outcome = tool.DoCalc();
    const QString failure = ui.messages.isEmpty() ? tool.result : ui.messages.first();
    return finish(ui, outcome == DitchToolModel::Outcome::Done, tool.result, failure);
}

} // namespace pluvenor
