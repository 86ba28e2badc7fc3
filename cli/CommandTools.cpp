// The two tool windows without a window: pipe-tool (雨水管优化计算) and ditch-tool
// (矩形(梯形)明沟计算), each printing the result line as the window's result label shows it;
// and the pipe catalogue editor (编辑管道参数) as pipe-material.
#include "CliCommand.h"
#include "CliSession.h"

#include "checks/DesignChecks.h"
#include "hydraulics/PipeCatalogue.h"
#include "sizing/DitchTool.h"
#include "sizing/PipeInfoEditor.h"
#include "sizing/PipeTool.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

// What the windows would show: message boxes and the balloon hint.
class ToolRecorder : public ToolUserInterface {
public:
    // Text and kind are appended side by side, so kinds[i] belongs to messages[i]; runPipeMaterial
    // reads the first kind to choose its exit code.
    void showMessage(MessageKind kind, const QString &, const QString &text) override
    {
        messages << text;
        kinds << kind;
    }
    // Only the latest balloon is kept, and hideBalloon clears it, so finish sees a balloon only
    // while one is still showing.
    void showBalloon(ToolBox, const QString &text) override { balloon = text; }
    void hideBalloon() override { balloon.clear(); }

    QStringList messages;
    QList<MessageKind> kinds;
    QString balloon;
};

// Used for every lookup in a fixed list; exits with 2 and names all the choices, joined with 、.
int notFound(const QString &what, const QString &value, const QStringList &choices)
{
    err(u"出错：没有找到%1“%2”，可选：%3"_s.arg(what, value, choices.join(u"、"_s)));
    return 2;
}

// The flow unit's index in the unit box; -1 for a unit the box does not have.
int flowUnitIndex(const CommandLine &cl)
{
    // Without --flow-unit the first item of the unit list is taken; a given text must match an
    // item exactly, or the result is -1.
    return int(FlowUnitItems().indexOf(cl.isSet(u"flow-unit"_s) ? cl.value(u"flow-unit"_s) : FlowUnitItems().first()));
}

// The outcome of a tool calculation as exit code: a refused input gives the balloon's
// text and 2, a failed search the window's message and 1.
int finish(const ToolRecorder &ui, bool done, const QString &resultLine, const QString &failure,
           const QStringList &checkLines)
{
    // The balloon is checked first: a refused input gives 2 whatever the calculation returned.
    if (!ui.balloon.isEmpty()) {
        err(ui.balloon);
        return 2;
    }
    if (!done) {
        err(failure);
        return 1;
    }
    // The design checks' findings follow the result line, one a line.
    out(resultLine + u'\n' + (checkLines.isEmpty() ? QString() : checkLines.join(u'\n') + u'\n'));
    return 0;
}

// Help text only: the value placeholder shown for --flow-unit in both tools.
const QString FlowUnitValues = u"L/s|m3/s|m3/h"_s;

void declarePipeTool(CommandLine &cl)
{
    cl.addOption({u"material"_s}, u"the pipe material, as in the material list (required)"_s, u"NAME"_s);
    cl.addOption({u"flow"_s}, u"the flow to carry (required)"_s, u"X"_s);
    cl.addOption({u"flow-unit"_s}, u"the unit of --flow (default L/s)"_s, FlowUnitValues);
    cl.addOption({u"slope"_s}, u"slope known (‰): find the smallest diameter"_s, u"S"_s);
    cl.addOption({u"diameter"_s},
                 u"diameter known, as the diameter list shows it (e.g. dn300): find the smallest slope"_s, u"TEXT"_s);
    cl.addOption({u"by-inner"_s}, u"calculate with the inner diameters (the default)"_s);
    cl.addOption({u"no-by-inner"_s}, u"calculate with the nominal diameters"_s);
    cl.setNotes(u"Exactly one of --slope and --diameter. The pipe runs full. Prints the result line of the window,\n"
                "then one line per finding of the design checks (GB 50014-2021, the pipe as a main); a failed\n"
                "search prints the window's message and ends with exit code 1."_s);
}

// Option conflicts and the required options are checked before the session opens; the unit is
// resolved before it too.
int runPipeTool(CommandLine &cl)
{
    // --slope and --diameter pick the two search directions, so giving both is refused, as is
    // --by-inner with --no-by-inner.
    if (cl.bothSet(u"by-inner"_s, u"no-by-inner"_s) || cl.bothSet(u"slope"_s, u"diameter"_s))
        return 2;
    const bool slopeGiven = cl.isSet(u"slope"_s);
    // Material, flow and one of slope or diameter are required; a missing one gives the usage line
    // and exit code 2.
    if (!cl.isSet(u"material"_s) || !cl.isSet(u"flow"_s) || (!slopeGiven && !cl.isSet(u"diameter"_s))) {
        err(u"用法：pluvenor-cli pipe-tool --material NAME --flow X [--flow-unit L/s|m3/s|m3/h] "
            "(--slope S | --diameter TEXT) [--by-inner | --no-by-inner]"_s);
        return 2;
    }
    const int unit = flowUnitIndex(cl);
    if (unit < 0)
        return notFound(u"流量单位"_s, cl.value(u"flow-unit"_s), FlowUnitItems());
    Session *s = cl.session();
    if (!s)
        return 1;

    ToolRecorder ui;
    PipeToolModel tool(s->model().catalogue(), ui);
    // The tool's material list is built from the main model's pipe box, so the names accepted here
    // are the ones MaterialItemsForTool keeps.
    tool.pipeBox = MaterialItemsForTool(s->model().pipeBox);
    const QString material = cl.value(u"material"_s);
    const int materialIndex = int(tool.pipeBox.items.indexOf(material));
    if (materialIndex < 0)
        return notFound(u"管道材质"_s, material, tool.pipeBox.items);
    tool.pipeBox.select(materialIndex);
    // Flow and slope are handed over as raw text; the tool model parses them in DoCalc, and a
    // refusal shows up as the balloon.
    tool.flow = cl.value(u"flow"_s);
    tool.flowUnit = unit;
    tool.calcByInner = !cl.isSet(u"no-by-inner"_s);
    tool.byPoDu = slopeGiven;
    if (slopeGiven)
        tool.poDu = cl.value(u"slope"_s);
    // listDiameters fills the diameter box for the selected material, so a --diameter text can
    // only be looked up after it.
    tool.enableSearchInputs();
    tool.listDiameters();
    // Messages raised while setting up are discarded, so the first recorded message is the one
    // DoCalc raised, which finish reports on failure.
    ui.messages.clear();
    if (!slopeGiven) {
        const QString diameter = cl.value(u"diameter"_s);
        const int i = int(tool.diameterBox.items.indexOf(diameter));
        if (i < 0)
            return notFound(u"管径"_s, diameter, tool.diameterBox.items);
        tool.diameterBox.select(i);
    }
    tool.windowVisible = true;
    const bool done = tool.DoCalc() == PipeToolModel::Outcome::Done;
    // realFlow holds the result line. The failure text is the first message, or empty when DoCalc
    // raised none.
    return finish(ui, done, tool.realFlow, ui.messages.value(0), tool.checkLines);
}

// Options that fill a box of the ditch tool.
struct DitchOption {
    // The option name without dashes.
    const char16_t *name;
    // A pointer to the tool model's QString box that the option's text is written into.
    QString DitchToolModel::*field;
    const char16_t *description;
};

// One table declares the options and copies them into the model; a left-out option keeps the
// model's own default.
const DitchOption ditchOptions[] = {
    {u"width", &DitchToolModel::gouKuan, u"bottom width B (m), default 0.40"},
    {u"roughness", &DitchToolModel::cuCaoXiShu, u"roughness n, default 0.013"},
    {u"gradient", &DitchToolModel::shuiLiPoJiang,
     u"hydraulic gradient I as a ratio (not ‰; at most 0.5), default 0.005"},
    {u"side-slope", &DitchToolModel::bianPoXiShu, u"side slope M of 梯形明沟, default 2.00"},
    {u"depth", &DitchToolModel::shuiShen, u"depth known (m): find the flow; default 0.20"},
    {u"flow", &DitchToolModel::liuLiang, u"flow known: find the depth"},
    {u"total-depth", &DitchToolModel::zongShen, u"total depth H of the ditch (m): its freeboard is checked"},
};

// Shape and lining are chosen by exact item text; the numeric boxes come from the option table.
void declareDitchTool(CommandLine &cl)
{
    cl.addOption({u"shape"_s}, u"矩形明沟 (default) or 梯形明沟"_s, u"SHAPE"_s);
    for (const DitchOption &o : ditchOptions)
        cl.addOption({QString::fromUtf16(o.name)}, QString::fromUtf16(o.description), u"X"_s);
    cl.addOption({u"flow-unit"_s}, u"the unit of --flow (default L/s)"_s, FlowUnitValues);
    cl.addOption({u"lining"_s}, u"the lining, for the velocity limit (default 混凝土)"_s,
                 DitchLiningItems().join(u'|'));
    cl.setNotes(u"Left-out options take the window's defaults; without --flow the depth is known. Prints the\n"
                "result line of the window, then one line per finding of the design checks (GB 50014-2021);\n"
                "a depth search past 1000 m prints its line on standard error and ends with exit code 1."_s);
}

// The ditch tool needs no session or database: its model takes only the recorder.
int runDitchTool(CommandLine &cl)
{
    // --depth and --flow select the two opposite searches, so both together are refused.
    if (cl.bothSet(u"depth"_s, u"flow"_s))
        return 2;
    const bool flowGiven = cl.isSet(u"flow"_s);
    // A unit without a flow would be meaningless and is refused rather than ignored.
    if (!flowGiven && cl.isSet(u"flow-unit"_s)) {
        err(u"出错：选项 --flow-unit 只用于 --flow"_s);
        return 2;
    }
    const int unit = flowUnitIndex(cl);
    if (unit < 0)
        return notFound(u"流量单位"_s, cl.value(u"flow-unit"_s), FlowUnitItems());

    ToolRecorder ui;
    DitchToolModel tool(ui);
    if (cl.isSet(u"shape"_s)) {
        const int shape = int(tool.shapeBox.items.indexOf(cl.value(u"shape"_s)));
        if (shape < 0)
            return notFound(u"明沟样式"_s, cl.value(u"shape"_s), tool.shapeBox.items);
        tool.shapeBox.select(shape);
    }
    if (cl.isSet(u"lining"_s)) {
        const int lining = int(tool.liningBox.items.indexOf(cl.value(u"lining"_s)));
        if (lining < 0)
            return notFound(u"明沟衬砌"_s, cl.value(u"lining"_s), tool.liningBox.items);
        tool.liningBox.select(lining);
    }
    // Only options that are set overwrite a box, through the member pointer of their table entry.
    for (const DitchOption &o : ditchOptions)
        if (cl.isSet(QString::fromUtf16(o.name)))
            tool.*o.field = cl.value(QString::fromUtf16(o.name));
    // Without --flow the depth is the known value and the flow is searched for.
    tool.byShuiShen = !flowGiven;
    tool.liuLiangUnit = unit;
    const DitchToolModel::Outcome outcome = tool.DoCalc();
    // When no message box was raised, the result text itself is the failure text; per the notes
    // this is the case for a depth search past 1000 m.
    const QString failure = ui.messages.isEmpty() ? tool.result : ui.messages.first();
    return finish(ui, outcome == DitchToolModel::Outcome::Done, tool.result, failure, tool.checkLines);
}

void declarePipeMaterial(CommandLine &cl)
{
    // NAME may be new, in which case the editor starts from an empty form.
    cl.addArgument(u"NAME"_s, u"the material: a name of the material list, or a new one"_s);
    cl.addOption({u"diameters"_s}, u"nominal diameters (mm), joined by |, e.g. 110|160"_s, u"LIST"_s);
    cl.addOption({u"inner-diameters"_s}, u"calculation inner diameters (mm), as many, joined by |"_s, u"LIST"_s);
    cl.addOption({u"walls"_s},
                 u"wall thicknesses (mm), as many, joined by | (optional; an empty entry: none): the outer\n"
                 "diameter inner + 2 × wall is where the cover is measured to"_s,
                 u"LIST"_s);
    cl.addOption({u"prefix"_s}, u"the text before a diameter, e.g. dn"_s, u"P"_s);
    cl.addOption({u"roughness"_s}, u"the Manning roughness n, above 0 and below 1"_s, u"N"_s);
    cl.addOption({u"type"_s}, u"塑料管, 铸铁管 or 钢管"_s, u"TYPE"_s);
    cl.addOption({u"metal"_s}, u"a metal pipe: velocity limit 10 m/s"_s);
    cl.addOption({u"non-metal"_s}, u"a non-metal pipe (concrete, plastic): velocity limit 5 m/s"_s);
    cl.setNotes(u"Without options: prints the material as the editor shows it. With options: starts from the\n"
                "material as the editor loads it (an empty form for a new name), changes what is given and\n"
                "saves it into 自定义管道.ini as the editor's 保存 does; a form the editor refuses is not saved\n"
                "(its message, exit code 2). --type without --metal or --non-metal takes the class's\n"
                "default (钢管 and 铸铁管 metal, 塑料管 not), as choosing the class in the editor does."_s);
}

// With no change options the material is only shown; with any of them it is edited and saved.
int runPipeMaterial(CommandLine &cl)
{
    if (cl.bothSet(u"metal"_s, u"non-metal"_s))
        return 2;
    Session *s = cl.session();
    if (!s)
        return 1;
    ToolRecorder ui;
    PipeInfoModel editor(s->model().db, s->model().catalogue(), ui);
    editor.pipeBox = MaterialItemsForTool(s->model().pipeBox);
    // Editing the name text loads the form as the editor would; a missing argument becomes an
    // empty name. A message raised while loading ends the run with exit code 1.
    editor.pipeTextEdited(cl.arguments().value(0));
    if (!ui.messages.isEmpty()) {
        err(ui.messages.first());
        return 1;
    }
    // Setting any one of these options switches from showing the material to saving it.
    const QStringList changes = {u"diameters"_s, u"inner-diameters"_s, u"walls"_s,    u"prefix"_s, u"roughness"_s,
                                 u"type"_s,      u"metal"_s,           u"non-metal"_s};
    if (std::none_of(changes.begin(), changes.end(), [&](const QString &o) { return cl.isSet(o); })) {
        QString text = u"管道材质：%1\n管径符号：%2\n管道类别：%3\n%4%5\n%6%7\n"_s.arg(
            editor.pipeBox.text, editor.prefix, PipeInfoModel::PipeTypeItems().value(editor.pipeTypeIndex),
            PipeInfoModel::MetalCaption, PipeInfoModel::MetalItems().value(editor.metal ? 0 : 1),
            PipeInfoModel::RoughnessCaption, editor.roughness);
        // The wall column where the material gives walls; else the two columns as before.
        const bool walls = std::any_of(editor.rows.begin(), editor.rows.end(),
                                       [](const PipeInfoRow &row) { return !row.wall.isEmpty(); });
        // ColumnHeaders supplies the diameter, inner and, where any row has a wall, the wall
        // header; mid(0, 2) drops the wall column.
        text += PipeInfoModel::ColumnHeaders().mid(0, walls ? 3 : 2).join(u'\t') + u'\n';
        for (const PipeInfoRow &row : std::as_const(editor.rows))
            text += row.diameter + u'\t' + row.innerDiameter + (walls ? u'\t' + row.wall : QString()) + u'\n';
        out(text);
        return 0;
    }
    // The class is applied before --metal and --non-metal, because pipeTypeChanged sets the class
    // default for metal, and an explicit choice must override it.
    if (cl.isSet(u"type"_s)) {
        const int type = int(PipeInfoModel::PipeTypeItems().indexOf(cl.value(u"type"_s)));
        if (type < 0)
            return notFound(u"管道类别"_s, cl.value(u"type"_s), PipeInfoModel::PipeTypeItems());
        editor.pipeTypeIndex = type;
        editor.pipeTypeChanged();
    }
    if (cl.isSet(u"metal"_s) || cl.isSet(u"non-metal"_s))
        editor.metal = cl.isSet(u"metal"_s);
    if (cl.isSet(u"prefix"_s))
        editor.prefix = cl.value(u"prefix"_s);
    if (cl.isSet(u"roughness"_s))
        editor.roughness = cl.value(u"roughness"_s);
    // Each given list overwrites its field in every row, and the rows grow to the longer length.
    // With three rows, --diameters "110|160" leaves the third row's diameter empty. An empty list
    // text clears the whole column.
    for (const auto &[option, field] : {std::pair{u"diameters"_s, &PipeInfoRow::diameter},
                                        {u"inner-diameters"_s, &PipeInfoRow::innerDiameter},
                                        {u"walls"_s, &PipeInfoRow::wall}}) {
        if (!cl.isSet(option))
            continue;
        const QString joined = cl.value(option);
        const QStringList cells = joined.isEmpty() ? QStringList() : joined.split(u'|');
        if (editor.rows.size() < cells.size())
            editor.rows.resize(cells.size());
        for (qsizetype i = 0; i < editor.rows.size(); ++i)
            editor.rows[i].*field = cells.value(i);
    }
    // Rows left empty in both columns by shorter lists are no rows.
    while (!editor.rows.isEmpty() && editor.rows.last() == PipeInfoRow{})
        editor.rows.removeLast();
    // Rows empty in every field are first trimmed from the end only. A successful save prints the
    // editor's first message on standard output with exit code 0.
    if (editor.save()) {
        out(ui.messages.value(0) + u'\n');
        return 0;
    }
    err(ui.messages.value(0));
    // A refused form is reported as a Warning and gives exit code 2; any other failed save gives
    // 1.
    return ui.kinds.value(0) == MessageKind::Warning ? 2 : 1;
}

} // namespace

// Three entries, each naming the window it stands in for; all three end with false, where the
// other command groups shown end with true.
QList<CliCommand> toolCommands()
{
    return {
        {u"pipe-tool"_s,
         u"pipe-tool --material NAME --flow X [--flow-unit U] (--slope S | --diameter TEXT) [--no-by-inner]"_s,
         u"雨水管优化计算: the smallest diameter for a slope, or the smallest slope for a diameter"_s, declarePipeTool,
         runPipeTool, false},
        {u"ditch-tool"_s,
         u"ditch-tool [--shape S] [--width B] [--roughness N] [--gradient I] [--side-slope M] (--depth H | --flow Q [--flow-unit U]) [--lining L] [--total-depth H]"_s,
         u"矩形(梯形)明沟计算: the flow of an open ditch at a depth, or the depth for a flow"_s, declareDitchTool,
         runDitchTool, false},
        {u"pipe-material"_s,
         u"pipe-material NAME [--diameters LIST] [--inner-diameters LIST] [--walls LIST] [--prefix P] [--roughness N] [--type TYPE] [--metal|--non-metal]"_s,
         u"编辑管道参数: shows a pipe material, or saves it into 自定义管道.ini"_s, declarePipeMaterial,
         runPipeMaterial, false},
    };
}

} // namespace pluvenor::cli
