/*
 * Turns a calculated sewer line table into an SWMM model and writes it as an input file. The
 * export boxes are first checked into ExportSettings. The export then takes P from those settings
 * or from the line, builds the Chicago storm through the model, and maps manholes to junctions and
 * outfalls and rows to conduits, subcatchments and inflows. The window path adds a recalculation
 * question and a file question in front, and a summary after. Row 0 of the table holds the column
 * headings, which the error texts quote; segments are read from row 1 on.
 */
#include "swmm/NetworkSwmm.h"

#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "network/NetworkCalc.h"
#include "network/NetworkCalcState.h"
#include "network/NetworkElevations.h"
#include "network/NetworkTable.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "storm/ChicagoStorm.h"
#include "storm/StormIntensity.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::swmm {

namespace {

QString OverlandLabel()
{
    return u"[地面漫流长度m]"_s;
}

// The segment's manholes: the given numbers, else the two halves of the segment number
// ("3-4" → "3", "4").
std::pair<QString, QString> Manholes(const NetworkTable &t, int r)
{
    // When the dash is at index 0 or missing, the segment number is not split. A missing manhole
    // then gets the segment number with a start or end suffix.
    const QString segment = t.cell(r, ColSegment).trimmed();
    QString from = t.cell(r, ColStartManhole).trimmed();
    QString to = t.cell(r, ColEndManhole).trimmed();
    const qsizetype dash = segment.indexOf(u'-');
    if (from.isEmpty())
        from = dash > 0 ? segment.left(dash) : segment + u"-起"_s;
    if (to.isEmpty())
        to = dash > 0 ? segment.mid(dash + 1) : segment + u"-终"_s;
    return {from, to};
}

QString AtSegment(const NetworkTable &t, int r, const QString &what)
{
    return u"管段\"%1\"：%2"_s.arg(t.cell(r, ColSegment).trimmed(), what);
}

// A number cell; Error naming the segment and the column when it holds no number.
double Number(const NetworkTable &t, int r, int column)
{
    const auto v = ParseDecimal(t.cell(r, column).trimmed());
    if (!v || !std::isfinite(*v))
        throw Error(AtSegment(t, r, u"[%1]数值有误，请检查！"_s.arg(t.cell(0, column))));
    return *v;
}

} // namespace

QString ReadExportBoxes(const ExportBoxTexts &texts, ExportSettings &settings)
{
    // An empty P box: the line's own P, read when the line is exported.
    const bool lineP = texts.P.trimmed().isEmpty();
    double P = 0;
    ChicagoInputs inputs;
    const QString stormError = ReadChicagoBoxes(
        {lineP ? ChicagoStartBoxes().P : texts.P.trimmed(), texts.duration, texts.step, texts.peak}, P, inputs);
    if (!stormError.isEmpty())
        return stormError;
    // The rain gauge records in whole minutes.
    if (inputs.step != std::floor(inputs.step) || inputs.duration != std::floor(inputs.duration))
        return u"出错：%1导出SWMM时须为整数分钟，请检查！"_s.arg(
            inputs.step != std::floor(inputs.step) ? ChicagoBoxLabelStep() : ChicagoBoxLabelDuration());
    const auto overland = ParseDecimal(texts.overland.trimmed());
    // The overland length must lie in (0, 100000]. ParseDecimal alone decides here; the number box
    // text check is not applied.
    if (!overland || !std::isfinite(*overland) || *overland <= 0 || *overland > 100000)
        return InvalidInputText(OverlandLabel());
    settings.P = lineP ? std::nullopt : std::optional<double>(P);
    settings.duration = int(inputs.duration);
    settings.step = int(inputs.step);
    settings.peak = inputs.peak;
    settings.overland = *overland;
    return {};
}

double LineReturnPeriod(const NetworkTable &t)
{
    std::optional<double> largest;
    // Rows with no number, or with P not above 0, are skipped, and the largest remaining P is
    // used. Example: rows with 2, 3 and 5 give 5.
    for (int r = 1; r <= t.rowCount(); ++r) {
        const auto P = ParseDecimal(t.cell(r, ColRepeatYear).trimmed());
        if (P && std::isfinite(*P) && *P > 0 && (!largest || *P > *largest))
            largest = *P;
    }
    if (!largest)
        throw Error(u"管线的管段都没有重现期，请输入设计暴雨的重现期P"_s);
    return *largest;
}

QString NoElevationsMessage()
{
    return u"管线没有地面标高，不能导出SWMM文件：请在“起点地面标高m”“终点地面标高m”中输入各检查井的地面标高，再初算或复算"_s;
}

Model NetworkModel(const NetworkTable &t, const Rain &rain, double overland,
                   const std::function<double(const QString &material)> &pipeRoughness)
{
    if (t.IsNetworkEmpty())
        throw Error(u"没有管段可以导出"_s);
    if (!LineHasElevations(t))
        throw Error(NoElevationsMessage());
    Model m;
    m.rain = rain;

    // Every manhole once, in the order the segments first name it.
    struct Node {
        QString name;
        // Starting at infinity lets the first std::min take the first invert seen. After that, the
        // node keeps the lowest invert of any segment end at it.
        double invert = std::numeric_limits<double>::infinity();
        std::optional<double> ground;
        int outgoing = 0;
    };
    QList<Node> nodes;
    QHash<QString, qsizetype> index;
    // The returned reference points into nodes and may dangle once another name is appended. That
    // is why a is finished before node(to) is called.
    auto node = [&](const QString &name) -> Node & {
        if (!index.contains(name)) {
            index.insert(name, nodes.size());
            nodes.append({name});
        }
        return nodes[index.value(name)];
    };

    for (int r = 1; r <= t.rowCount(); ++r) {
        const auto [from, to] = Manholes(t, r);
        if (t.cell(r, ColInvertStart).trimmed().isEmpty() || t.cell(r, ColInvertEnd).trimmed().isEmpty())
            throw Error(AtSegment(
                t, r, u"没有管内底标高，不能导出SWMM文件：请输入起点、终点地面标高（或起点管内底标高）后初算或复算"_s));
        const double inStart = Number(t, r, ColInvertStart);
        const double inEnd = Number(t, r, ColInvertEnd);
        Node &a = node(from);
        // Example: a manhole where one segment ends at 10.20 and another starts at 10.05 gets
        // invert 10.05.
        a.invert = std::min(a.invert, inStart);
        ++a.outgoing;
        // An empty ground cell keeps any value set by another row. A non-empty one replaces it, so
        // the last row that gives one wins.
        if (!t.cell(r, ColGroundStart).trimmed().isEmpty())
            a.ground = Number(t, r, ColGroundStart);
        Node &b = node(to);
        b.invert = std::min(b.invert, inEnd);
        if (!t.cell(r, ColGroundEnd).trimmed().isEmpty())
            b.ground = Number(t, r, ColGroundEnd);

        Conduit c;
        c.name = t.cell(r, ColSegment).trimmed();
        c.from = from;
        c.to = to;
        c.length = Number(t, r, ColLength);
        c.inletInvert = inStart;
        c.outletInvert = inEnd;
        const QString material = t.cell(r, ColMaterial).trimmed();
        // Kind 0 is built as a circular pipe, kind 2 as a trapezoidal ditch, and any other kind as
        // a rectangular open ditch.
        const int kind = DitchKindOfCell(material);
        if (kind == 0) {
            const auto inner = ParseDecimal(t.cell(r, ColInnerOrSection).trimmed());
            if (!inner || !(*inner > 0))
                throw Error(AtSegment(t, r, u"没有计算内径，请先初算或复算"_s));
            c.section = Section::Circular;
            c.size = *inner / 1000; // mm → m
            c.roughness = pipeRoughness(material);
        } else {
            // A ditch's n and side slope come from its material text after "n=" and "m=". Its
            // width comes from the diameter column, and its water depth from the section cell
            // after "×".
            const auto n = ParseDecimal(TextAfterMarker(material, u"n="_s));
            const auto width = ParseDecimal(t.cell(r, ColDiameter).trimmed());
            const auto depth = ParseDecimal(TextAfterMarker(t.cell(r, ColInnerOrSection).trimmed(), u"×"_s));
            if (!n || !width || !depth || !(*depth > 0))
                throw Error(AtSegment(t, r, u"明沟断面不完整，请先初算或复算"_s));
            c.roughness = *n;
            c.width = *width;
            // The ditch's full depth where given (its freeboard included), else the water
            // depth it was designed for.
            const auto total = ParseDecimal(t.cell(r, ColDitchTotalDepth).trimmed());
            // Example: a depth of 0.6 with a total of 0.8 gives 0.8. A total of 0.5, or one that
            // cannot be read, gives 0.6.
            c.size = total && *total >= *depth ? *total : *depth;
            if (kind == 2) {
                const auto side = ParseDecimal(TextAfterMarker(material, u"m="_s));
                c.section = Section::Trapezoidal;
                c.sideSlope = side ? *side : 0;
            } else {
                c.section = Section::RectOpen;
            }
        }
        m.conduits.push_back(c);

        const double area = Number(t, r, ColArea);
        // Only rows with an area above 0 get a subcatchment. It is named "S" plus the segment and
        // drains to the segment's upstream manhole.
        if (area > 0) {
            Subcatchment s;
            s.name = u"S"_s + c.name;
            s.outlet = from;
            s.area = area;
            s.runoff = Number(t, r, ColRunoff);
            s.overland = overland;
            m.subcatchments.push_back(s);
        }
        const QString extra = t.cell(r, ColExtraFlow).trimmed();
        // An empty extra-flow cell is skipped before Number is called, so only a non-empty cell
        // that is not a number raises an error. A flow of 0 or less adds no inflow.
        if (!extra.isEmpty()) {
            const double flow = Number(t, r, ColExtraFlow);
            if (flow > 0)
                m.inflows.push_back({from, flow});
        }
    }

    // The line ends where a manhole has no segment leaving it: a free outfall there (a
    // branched table may have several outlets). SWMM lets one link only reach an outfall:
    // where several segments end at an outlet manhole each gets an outfall of its own at its
    // own invert, the first with the manhole's name, the others "Y9_2", "Y9_3", … (a name no
    // manhole has).
    QSet<QString> taken;
    // Manhole names are reserved in upper case, so a generated outfall name cannot clash with any
    // of them by case.
    for (const Node &n : nodes)
        taken.insert(n.name.toUpper());     // SWMM's ids ignore case
    QHash<QString, QList<size_t>> arriving; // conduits ending at each outlet, in table order
    // Only conduits ending at a manhole with no outgoing segment are collected.
    for (size_t k = 0; k < m.conduits.size(); ++k)
        if (nodes[index.value(m.conduits[k].to)].outgoing == 0)
            arriving[m.conduits[k].to].append(k);
    for (const Node &n : nodes) {
        if (n.outgoing != 0) {
            if (!n.ground)
                throw Error(u"检查井“%1”没有地面标高，不能导出SWMM文件"_s.arg(n.name));
            m.junctions.push_back({n.name, n.invert, *n.ground});
            continue;
        }
        const QList<size_t> in = arriving.value(n.name);
        // A single arriving conduit leaves the outfall with the manhole's name and the manhole's
        // lowest invert.
        if (in.size() <= 1) {
            m.outfalls.push_back({n.name, n.invert});
            continue;
        }
        // Example: three conduits reach outlet Y9, and a manhole named Y9_2 exists. The first
        // outfall is Y9. The second skips Y9_2 and takes Y9_3. The third starts at Y9_3, finds it
        // taken and gets Y9_4. For i = 0 the loop body does not run.
        for (qsizetype i = 0; i < in.size(); ++i) {
            Conduit &c = m.conduits[in[i]];
            QString name = n.name;
            for (qsizetype suffix = i + 1; i > 0; ++suffix) {
                name = u"%1_%2"_s.arg(n.name).arg(suffix);
                if (!taken.contains(name.toUpper()))
                    break;
            }
            taken.insert(name.toUpper());
            c.to = name;
            // Each split outfall sits at its own conduit's outlet invert. It keeps the manhole's
            // name so that ExportSummary counts it as one outlet.
            m.outfalls.push_back({name, c.outletInvert, n.name});
        }
    }
    // No outfall means every manhole has a segment leaving it.
    if (m.outfalls.empty())
        throw Error(u"管线没有出口（管段首尾相连成环），不能导出SWMM文件"_s);
    return m;
}

ExportResult ExportNetwork(const NetworkTable &table, StormCalcModel &model, const ExportSettings &settings,
                           const QString &path)
{
    const double P = settings.P ? *settings.P : LineReturnPeriod(table);
    const ChicagoStorm storm
        = ChicagoStormOfModel(model, P, {double(settings.duration), double(settings.step), settings.peak}).storm;
    Rain rain;
    rain.stepMinutes = settings.step;
    for (const RainBlock &b : storm.blocks)
        rain.intensities.push_back(b.intensityMmH);

    StormCalcModelNetworkDriver driver(model);
    Model m = NetworkModel(table, rain, settings.overland,
                           [&](const QString &material) { return driver.loadPipeMaterial(material).roughness; });
    m.title = u"%1-%2 P=%3a T=%4min Chicago r=%5"_s.arg(model.SelectedProvince, model.SelectedCity,
                                                        GeneralNumberText(P), QString::number(settings.duration),
                                                        GeneralNumberText(settings.peak));
    SaveInput(m, path);
    const QString stormText = u"设计暴雨：芝加哥雨型，P=%1年%2，T=%3min，Δt=%4min，r=%5"_s.arg(
        GeneralNumberText(P), settings.P ? u"（按输入）"_s : u"（管线各管段重现期的最大值）"_s,
        QString::number(settings.duration), QString::number(settings.step), GeneralNumberText(settings.peak));
    return {std::move(m), stormText};
}

QString ExportNetworkInWindow(NetworkTable &table, StormCalcModel &model, const ExportSettings &settings,
                              NetworkUserInterface &ui)
{
    // When the table's calculation is out of date, an initial pass (choice 0) or a repeat pass
    // (choice 1) is offered first. Any other answer, or a pass that does not end as Done, returns
    // an empty path without exporting.
    const NetworkCalcState state = NetworkCalcStateOf(table, model);
    if (state.needsCalculation) {
        const int choice
            = ui.askChoice(NetworkIcon::Question, u"询问"_s,
                           state.status + u"，导出的SWMM文件会与表中的数字不符。\r\n先初算还是复算，再导出？"_s,
                           RecalculateBeforeBookButtons(), 2);
        if (choice != 0 && choice != 1)
            return {};
        StormCalcModelNetworkDriver driver(model);
        if (CalcDetailNetwork(table, driver, ui, choice == 1 ? CalcPass::Repeat : CalcPass::Initial)
            != NetworkCalcResult::Done)
            return {};
    }
    const QString path = ui.askSaveFileName(ProposedInputName(model.SelectedProvince, model.SelectedCity),
                                            u"SWMM输入文件(*.inp)|*.inp|所有文件(*.*)|*.*"_s);
    if (path.isEmpty())
        return {};
    const ExportResult written = ExportNetwork(table, model, settings, path);
    ui.showMessage(NetworkIcon::Information, u"信息"_s, ExportSummary(path, written.model, written.storm));
    return path;
}

QString ExportSummary(const QString &path, const Model &model, const QString &storm)
{
    QSet<QString> outlets;
    // Split outfalls carry their manhole's name, so an outlet reached by three conduits counts
    // once. A plain outfall counts by its own name.
    for (const Outfall &o : model.outfalls)
        outlets.insert(o.manhole.isEmpty() ? o.name : o.manhole);
    return u"已写入SWMM文件：%1\n%2检查井%3个，出水口%4个，管段%5个，汇水区%6个；设计暴雨总雨量%7mm"_s.arg(
        QDir::toNativeSeparators(path), storm.isEmpty() ? QString() : storm + u'\n',
        QString::number(model.junctions.size()), QString::number(outlets.size()),
        QString::number(model.conduits.size()), QString::number(model.subcatchments.size()),
        QString::number(RainDepth(model.rain), 'f', 3));
}

QString ProposedInputName(const QString &province, const QString &city)
{
    return u"%1-%2 SWMM.inp"_s.arg(province, city);
}

} // namespace pluvenor::swmm
