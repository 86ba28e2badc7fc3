/*
 * Turns a Model into the text of an EPA SWMM 5 input file and saves it. WriteInput first checks
 * the whole model (rain, start time, nodes, conduits, outfall links, subcatchments, inflows) and
 * throws the first Error found. It then maps the program's names to ids through MakeIds and writes
 * the sections in a fixed order: Row lays out the columns, Num formats the numbers, and NodeLayout
 * places the nodes on the map. The nodeIndex built during the checks is shared by the id lookup
 * and the layout, so the checks must run before the file text is built. SaveInput encodes that
 * text as UTF-8 and passes it to WriteWholeFile.
 */
#include "swmm/SwmmModel.h"

#include "common/Error.h"
#include "common/FileWrite.h"

#include <QDir>
#include <QHash>
#include <QMultiHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::swmm {

namespace {

// An id SWMM reads as one token and every SWMM tool shows alike: plain ASCII, no blank, no
// ";" (a comment) or quote, and short.
bool IsPlainId(const QString &name)
{
    // The pattern accepts letters, digits, "_", "." and "-", from one to 31 characters, so an
    // empty name is never plain.
    static const QRegularExpression plain(u"^[A-Za-z0-9_.\\-]{1,31}$"_s);
    return plain.match(name).hasMatch();
}

// A number as SWMM reads it: fixed point, trailing zeros dropped ("12.5", "0.013", "3").
QString Num(double x, int decimals = 4)
{
    // Num(12.5) is "12.5000" and trims to "12.5"; Num(3) is "3.0000", then "3.", then "3". The '.'
    // guard keeps the zeros of "100" when decimals is 0.
    QString text = QString::number(x, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative such as -0.00001 prints as "-0.0000" and trims to "-0", which is written as
    // "0".
    return text == u"-0"_s ? u"0"_s : text;
}

// "H:MM" of a number of minutes; hours may pass 24 (relative times of a series).
QString HoursMinutes(int minutes)
{
    // For example, 5 gives "0:05", 95 gives "1:35" and 1500 gives "25:00".
    return u"%1:%2"_s.arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

// The name a [TAGS] line or a comment can hold: one token, never empty.
QString TagText(const QString &name)
{
    // simplified() trims the name and collapses any run of whitespace, tabs and newlines included,
    // to one space. For example, " Y 9;a " becomes "Y_9_a", and a blank name becomes "-".
    QString text = name.simplified();
    text.replace(u' ', u'_');
    text.replace(u';', u'_');
    return text.isEmpty() ? u"-"_s : text;
}

// The ids of one kind of object: the given names when all are plain and distinct, else
// prefix + 1, 2, … in order (the names then go to [TAGS]).
struct Ids {
    // Parallel to the names passed to MakeIds: ids[k] belongs to names[k].
    QStringList ids;
    // Set when the ids are the numbered ones, so the caller adds notes and [TAGS] lines only for
    // those kinds.
    bool generated = false;
};

// The choice is all or nothing per kind: a single non-plain or repeated name numbers every object
// of that kind. For example, {"Y1", "y1"} clash once upper-cased and become "J1", "J2". An empty
// list stays plain, with no ids.
Ids MakeIds(const QStringList &names, const QString &prefix)
{
    Ids result;
    QSet<QString> seen;
    bool plain = true;
    for (const QString &name : names) {
        if (!IsPlainId(name) || seen.contains(name.toUpper())) {
            plain = false;
            break;
        }
        seen.insert(name.toUpper()); // SWMM compares ids without regard to case
    }
    // Every name passed the test, so the ids are the names themselves.
    if (plain) {
        result.ids = names;
        return result;
    }
    result.generated = true;
    // Numbering follows list order, which keeps the ids aligned by index with the names.
    for (qsizetype k = 0; k < names.size(); ++k)
        result.ids.append(prefix + QString::number(k + 1));
    return result;
}

void RequireFinite(double x, const QString &what)
{
    if (!std::isfinite(x))
        throw Error(u"%1数值有误，请检查！"_s.arg(what));
}

void RequirePositive(double x, const QString &what)
{
    // Finiteness is checked first, so NaN and infinity get the "数值有误" message rather than the
    // not-positive one.
    RequireFinite(x, what);
    if (!(x > 0))
        throw Error(u"%1必须大于0"_s.arg(what));
}

// Columns padded so that the file reads as a table.
QString Row(const QStringList &cells)
{
    // Each cell except the last is padded to 16 characters (first cell) or 12 characters, plus one
    // space. leftJustified does not truncate, so a longer cell only pushes the rest of the row
    // right. The row ends with '\n', which callers chop before appending a note.
    QString line;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        if (k + 1 < cells.size())
            line += cells[k].leftJustified(k == 0 ? 16 : 12) + u' ';
        else
            line += cells[k];
    }
    return line + u'\n';
}

QString DateText(const QDateTime &t)
{
    // Month/day/year, the date form written to START_DATE, REPORT_START_DATE and END_DATE.
    return t.date().toString(u"MM/dd/yyyy"_s);
}

QString TimeText(const QDateTime &t)
{
    return t.time().toString(u"HH:mm:ss"_s);
}

// Where the map of SWMM's window draws each node (m): the outfall at the origin, each
// conduit's upstream node one conduit length further up; a second conduit arriving at a
// node starts a lane of its own beside the first. The engine itself needs no map.
QList<std::pair<double, double>> NodeLayout(const Model &model, const QHash<QString, qsizetype> &nodeIndex,
                                            qsizetype nodeCount)
{
    // at and placed are indexed like nodeIndex, which holds the junctions first and then the
    // outfalls.
    QList<std::pair<double, double>> at(nodeCount, {0.0, 0.0});
    QList<bool> placed(nodeCount, false);
    QMultiHash<QString, const Conduit *> arriving;
    for (const Conduit &c : model.conduits)
        arriving.insert(c.to, &c);
    // One lane counter serves all outfalls and branches, and each new lane adds 60 m, so no two
    // lanes share a y value.
    double lane = 0;
    QList<QString> todo;
    for (const Outfall &o : model.outfalls) {
        // Every outfall was registered in nodeIndex by WriteInput before this call.
        const qsizetype k = nodeIndex.value(o.name);
        // Outlets side by side, each its line above it.
        if (!todo.isEmpty())
            lane += 60;
        at[k] = {0.0, lane};
        placed[k] = true;
        todo.append(o.name);
    }
    while (!todo.isEmpty()) {
        const QString node = todo.takeFirst();
        const auto [x, y] = at[nodeIndex.value(node)];
        QList<const Conduit *> in = arriving.values(node);
        // After the reversal, conduits are visited in model order, so the first conduit in the
        // model continues the current lane.
        std::reverse(in.begin(), in.end()); // QMultiHash gives the last inserted first
        bool first = true;
        for (const Conduit *c : in) {
            const qsizetype k = nodeIndex.value(c->from);
            // A node already placed keeps its first position. This also ends the walk on loops and
            // on nodes reached by two paths.
            if (placed[k])
                continue;
            placed[k] = true;
            if (!first)
                lane += 60;
            // For example, a node at (0,0) with conduits of 40 m and 30 m arriving puts the first
            // upstream node at (-40,0) and the second at (-30,60) on a new lane.
            at[k] = {x - c->length, first ? y : lane};
            first = false;
            todo.append(c->from);
        }
    }
    // Nodes that no walk from an outfall reaches are set in a row at y = -60, 50 m apart by index.
    for (qsizetype k = 0; k < nodeCount; ++k)
        if (!placed[k])
            at[k] = {-50.0 * double(k), -60.0};
    return at;
}

} // namespace

double ImperviousPercent(double runoff, const SurfaceDefaults &surface)
{
    // Solves ψ = ψi·I + ψp·(1 − I) for I. With the defaults 0.90 and 0.15, ψ = 0.6 gives (0.6 −
    // 0.15)/0.75·100 = 60%; ψ = 0.1 clamps to 0 and ψ = 0.95 clamps to 100.
    const double span = surface.runoffImpervious - surface.runoffPervious;
    // When ψi is not above ψp, or the span is NaN, ψ itself is taken as the impervious share.
    if (!(span > 0))
        return std::clamp(runoff * 100, 0.0, 100.0);
    return std::clamp((runoff - surface.runoffPervious) / span * 100, 0.0, 100.0);
}

double RainDepth(const Rain &rain)
{
    // For example, {60, 120} mm/h in 5-minute blocks gives 60·5/60 + 120·5/60 = 5 + 10 = 15 mm.
    double depth = 0;
    for (double i : rain.intensities)
        depth += i * rain.stepMinutes / 60.0;
    return depth;
}

QString WriteInput(const Model &model)
{
    // ---- checks: what SWMM would refuse, said in the program's words
    if (model.conduits.empty())
        throw Error(u"没有可导出的管段"_s);
    // A zero or negative step is refused here, which keeps the gauge interval and the series times
    // meaningful.
    if (model.rain.stepMinutes <= 0 || model.rain.intensities.empty())
        throw Error(u"设计暴雨没有雨量数据"_s);
    for (double i : model.rain.intensities) {
        RequireFinite(i, u"设计暴雨的雨强"_s);
        if (i < 0)
            throw Error(u"设计暴雨的雨强不能为负数"_s);
    }
    if (!model.start.isValid())
        throw Error(u"模拟开始时间无效"_s);

    QStringList nodeNames;
    QHash<QString, qsizetype> nodeIndex;
    // Junctions and outfalls share one name space, so a junction and an outfall with the same name
    // count as a repeat. Each node's index in nodeNames later selects its id and its map position.
    auto addNode = [&](const QString &name) {
        if (nodeIndex.contains(name))
            throw Error(u"检查井编号“%1”重复"_s.arg(name));
        nodeIndex.insert(name, nodeNames.size());
        nodeNames.append(name);
    };
    for (const Junction &j : model.junctions) {
        addNode(j.name);
        RequireFinite(j.invert, u"检查井“%1”的井底标高"_s.arg(j.name));
        RequireFinite(j.ground, u"检查井“%1”的地面标高"_s.arg(j.name));
        // MaxDepth is written as ground − invert, so equal elevations are refused as well.
        if (!(j.ground > j.invert))
            throw Error(u"检查井“%1”的地面标高%2m不高于井底标高%3m"_s.arg(j.name, Num(j.ground, 3), Num(j.invert, 3)));
    }
    if (model.outfalls.empty())
        throw Error(u"管线没有出水口"_s);
    // Outfalls are registered only after the junctions, which fixes the node order used for ids
    // and coordinates.
    for (const Outfall &o : model.outfalls) {
        addNode(o.name);
        RequireFinite(o.invert, u"出水口“%1”的标高"_s.arg(o.name));
    }

    QStringList linkNames;
    QSet<QString> seenLinks;
    for (const Conduit &c : model.conduits) {
        if (seenLinks.contains(c.name))
            throw Error(u"管段编号“%1”重复"_s.arg(c.name));
        seenLinks.insert(c.name);
        linkNames.append(c.name);
        // Both ends must be names already registered as junctions or outfalls.
        for (const QString &end : {c.from, c.to})
            if (!nodeIndex.contains(end))
                throw Error(u"管段“%1”连接的检查井“%2”不存在"_s.arg(c.name, end));
        if (c.from == c.to)
            throw Error(u"管段“%1”的起点和终点是同一个检查井"_s.arg(c.name));
        RequirePositive(c.length, u"管段“%1”的长度"_s.arg(c.name));
        RequirePositive(c.roughness, u"管段“%1”的粗糙系数"_s.arg(c.name));
        RequirePositive(c.size, u"管段“%1”的断面尺寸"_s.arg(c.name));
        // Width is checked only for the open sections; a circular conduit writes no width.
        if (c.section != Section::Circular)
            RequirePositive(c.width, u"明沟“%1”的底宽"_s.arg(c.name));
        if (c.section == Section::Trapezoidal) {
            RequireFinite(c.sideSlope, u"明沟“%1”的边坡系数"_s.arg(c.name));
            if (c.sideSlope < 0)
                throw Error(u"明沟“%1”的边坡系数不能为负数"_s.arg(c.name));
        }
        RequireFinite(c.inletInvert, u"管段“%1”的起点管内底标高"_s.arg(c.name));
        RequireFinite(c.outletInvert, u"管段“%1”的终点管内底标高"_s.arg(c.name));
    }

    // SWMM refuses an outfall that more than one link reaches or one that a link leaves
    // (ERROR 141), and a system whose outfalls all fail so (ERROR 145).
    for (const Outfall &o : model.outfalls) {
        int links = 0;
        for (const Conduit &c : model.conduits) {
            if (c.from == o.name)
                throw Error(u"出水口“%1”不能是管段“%2”的起点"_s.arg(o.name, c.name));
            if (c.to == o.name)
                ++links;
        }
        // Both zero links and two or more links are refused, and the message reports the count
        // found.
        if (links != 1)
            throw Error(u"出水口“%1”连接了%2根管段，SWMM要求每个出水口恰好连接1根管段"_s.arg(o.name).arg(links));
    }

    QStringList subNames;
    QSet<QString> seenSubs;
    for (const Subcatchment &s : model.subcatchments) {
        if (seenSubs.contains(s.name))
            throw Error(u"汇水区编号“%1”重复"_s.arg(s.name));
        seenSubs.insert(s.name);
        subNames.append(s.name);
        // An outlet may be any node, an outfall included.
        if (!nodeIndex.contains(s.outlet))
            throw Error(u"汇水区“%1”排入的检查井“%2”不存在"_s.arg(s.name, s.outlet));
        RequirePositive(s.area, u"汇水区“%1”的面积"_s.arg(s.name));
        RequirePositive(s.overland, u"汇水区“%1”的地面漫流长度"_s.arg(s.name));
        RequireFinite(s.runoff, u"汇水区“%1”的径流系数"_s.arg(s.name));
    }
    for (const Inflow &f : model.inflows) {
        if (!nodeIndex.contains(f.node))
            throw Error(u"附加流量的检查井“%1”不存在"_s.arg(f.node));
        RequireFinite(f.flow, u"检查井“%1”的附加流量"_s.arg(f.node));
    }

    // Ids are made only after every check has passed, so nodeNames holds every node in
    // junction-then-outfall order.
    const Ids nodes = MakeIds(nodeNames, u"J"_s);
    const Ids links = MakeIds(linkNames, u"C"_s);
    const Ids subs = MakeIds(subNames, u"S"_s);
    // Every name looked up here was checked to exist above, so the index is always valid.
    auto nodeId = [&](const QString &name) { return nodes.ids[nodeIndex.value(name)]; };
    // The original name as a trailing comment, where the id is a generated one.
    auto note
        = [](const Ids &ids, const QString &name) { return ids.generated ? u"    ;"_s + TagText(name) : QString(); };

    // For example, 36 blocks of 5 minutes give 180 minutes; with 60 minutes after the storm, the
    // run ends 240 minutes after the start. A negative minutesAfterStorm counts as 0.
    const int stormMinutes = model.rain.stepMinutes * int(model.rain.intensities.size());
    const QDateTime end = model.start.addSecs(qint64(stormMinutes + std::max(0, model.minutesAfterStorm)) * 60);

    QString out;
    out += u"[TITLE]\n"_s;
    // simplified() keeps the title on one line, so it cannot spill into [OPTIONS].
    out += (model.title.isEmpty() ? u"Pluvenor"_s : model.title.simplified()) + u'\n';

    out += u"\n[OPTIONS]\n"_s;
    const QList<std::pair<QString, QString>> options = {
        {u"FLOW_UNITS"_s, u"LPS"_s},
        {u"INFILTRATION"_s, u"HORTON"_s},
        {u"FLOW_ROUTING"_s, u"DYNWAVE"_s},
        {u"LINK_OFFSETS"_s, u"ELEVATION"_s},
        {u"MIN_SLOPE"_s, u"0"_s},
        {u"ALLOW_PONDING"_s, u"NO"_s},
        {u"SKIP_STEADY_STATE"_s, u"NO"_s},
        {u"START_DATE"_s, DateText(model.start)},
        {u"START_TIME"_s, TimeText(model.start)},
        {u"REPORT_START_DATE"_s, DateText(model.start)},
        {u"REPORT_START_TIME"_s, TimeText(model.start)},
        {u"END_DATE"_s, DateText(end)},
        {u"END_TIME"_s, TimeText(end)},
        {u"DRY_DAYS"_s, u"0"_s},
        {u"REPORT_STEP"_s, u"00:01:00"_s},
        {u"WET_STEP"_s, u"00:01:00"_s},
        {u"DRY_STEP"_s, u"00:01:00"_s},
        // Short sewer pipes: a routing step of one second, shortened further where needed.
        {u"ROUTING_STEP"_s, u"1"_s},
        {u"VARIABLE_STEP"_s, u"0.75"_s},
        {u"LENGTHENING_STEP"_s, u"0"_s},
        {u"INERTIAL_DAMPING"_s, u"PARTIAL"_s},
        {u"NORMAL_FLOW_LIMITED"_s, u"BOTH"_s},
        {u"MIN_SURFAREA"_s, u"1.167"_s},
        {u"MAX_TRIALS"_s, u"8"_s},
        {u"HEAD_TOLERANCE"_s, u"0.0015"_s},
        {u"SYS_FLOW_TOL"_s, u"5"_s},
        {u"LAT_FLOW_TOL"_s, u"5"_s},
        {u"MINIMUM_STEP"_s, u"0.5"_s},
        {u"THREADS"_s, u"1"_s},
    };
    // Keys are padded to 21 columns so the values line up.
    for (const auto &[key, value] : options)
        out += key.leftJustified(21) + value + u'\n';

    out += u"\n[EVAPORATION]\nCONSTANT             0.0\nDRY_ONLY             NO\n"_s;

    // One gauge over the whole line: intensities in mm/h for blocks of the storm's step.
    out += u"\n[RAINGAGES]\n;;Name          Format       Interval     SCF          Source\n"_s;
    // The gauge interval equals the block length, for example "0:05" for 5-minute blocks, to match
    // the series below.
    out += Row(
        {u"RG1"_s, u"INTENSITY"_s, HoursMinutes(model.rain.stepMinutes), u"1.0"_s, u"TIMESERIES"_s, u"DESIGN_STORM"_s});

    if (!model.subcatchments.empty()) {
        out += u"\n[SUBCATCHMENTS]\n;;Name          RainGage     Outlet       Area(ha)     %Imperv      Width(m)     %Slope       CurbLen\n"_s;
        for (size_t k = 0; k < model.subcatchments.size(); ++k) {
            const Subcatchment &s = model.subcatchments[k];
            // The overland flow length turns the area into the width of the sheet flow.
            const double width = s.area * 10000 / s.overland;
            QString line = Row({subs.ids[k], u"RG1"_s, nodeId(s.outlet), Num(s.area, 6),
                                Num(ImperviousPercent(s.runoff, model.surface), 3), Num(width, 3),
                                Num(model.surface.slopePercent, 3), u"0"_s});
            // The newline is chopped so the note lands on the same line, before a new '\n'.
            line.chop(1);
            out += line + note(subs, s.name) + u'\n';
        }
        const SurfaceDefaults &d = model.surface;
        out += u"\n[SUBAREAS]\n;;Subcatchment  N-Imperv     N-Perv       S-Imperv     S-Perv       PctZero      RouteTo\n"_s;
        for (size_t k = 0; k < model.subcatchments.size(); ++k)
            out += Row({subs.ids[k], Num(d.nImpervious), Num(d.nPervious), Num(d.storageImpervious),
                        Num(d.storagePervious), Num(d.percentZeroStorage), u"OUTLET"_s});
        out += u"\n[INFILTRATION]\n;;Subcatchment  MaxRate      MinRate      Decay        DryTime      MaxInfil\n"_s;
        for (size_t k = 0; k < model.subcatchments.size(); ++k)
            out += Row({subs.ids[k], Num(d.hortonMaxRate), Num(d.hortonMinRate), Num(d.hortonDecay),
                        Num(d.hortonDryTime), u"0"_s});
    }

    out += u"\n[JUNCTIONS]\n;;Name          Elevation    MaxDepth     InitDepth    SurDepth     Aponded\n"_s;
    for (const Junction &j : model.junctions) {
        QString line = Row({nodeId(j.name), Num(j.invert), Num(j.ground - j.invert), u"0"_s, u"0"_s, u"0"_s});
        line.chop(1);
        out += line + note(nodes, j.name) + u'\n';
    }

    out += u"\n[OUTFALLS]\n;;Name          Elevation    Type         StageData    Gated\n"_s;
    for (const Outfall &o : model.outfalls) {
        // The empty StageData cell is still padded, which keeps Gated in its column for a FREE
        // outfall.
        QString line = Row({nodeId(o.name), Num(o.invert), u"FREE"_s, u""_s, u"NO"_s});
        line.chop(1);
        out += line + note(nodes, o.name) + u'\n';
    }

    out += u"\n[CONDUITS]\n;;Name          From         To           Length(m)    Roughness    InOffset     OutOffset    InitFlow     MaxFlow\n"_s;
    for (size_t k = 0; k < model.conduits.size(); ++k) {
        const Conduit &c = model.conduits[k];
        // The offset columns hold absolute invert elevations, because LINK_OFFSETS is ELEVATION.
        QString line = Row({links.ids[k], nodeId(c.from), nodeId(c.to), Num(c.length, 3), Num(c.roughness, 5),
                            Num(c.inletInvert), Num(c.outletInvert), u"0"_s, u"0"_s});
        line.chop(1);
        out += line + note(links, c.name) + u'\n';
    }

    out += u"\n[XSECTIONS]\n;;Link          Shape        Geom1        Geom2        Geom3        Geom4        Barrels\n"_s;
    for (size_t k = 0; k < model.conduits.size(); ++k) {
        const Conduit &c = model.conduits[k];
        switch (c.section) {
        case Section::Circular:
            out += Row({links.ids[k], u"CIRCULAR"_s, Num(c.size), u"0"_s, u"0"_s, u"0"_s, u"1"_s});
            break;
        case Section::RectOpen:
            out += Row({links.ids[k], u"RECT_OPEN"_s, Num(c.size), Num(c.width), u"0"_s, u"0"_s, u"1"_s});
            break;
        case Section::Trapezoidal:
            // The side slope is written for both sides, so the trapezoid is symmetric.
            out += Row({links.ids[k], u"TRAPEZOIDAL"_s, Num(c.size), Num(c.width), Num(c.sideSlope), Num(c.sideSlope),
                        u"1"_s});
            break;
        }
    }

    // Zero flows are skipped, and when every flow is zero no [INFLOWS] section is written.
    QList<const Inflow *> inflows;
    for (const Inflow &f : model.inflows)
        if (f.flow != 0)
            inflows.append(&f);
    if (!inflows.isEmpty()) {
        out += u"\n[INFLOWS]\n;;Node          Constituent  TimeSeries   Type         Mfactor      Sfactor      Baseline\n"_s;
        for (const Inflow *f : inflows)
            out += Row({nodeId(f->node), u"FLOW"_s, u"\"\""_s, u"FLOW"_s, u"1.0"_s, u"1.0"_s, Num(f->flow)});
    }

    // Each value stamped at its block's start (hours:minutes from the start of the run); a
    // last 0 at the storm's end closes the series.
    out += u"\n[TIMESERIES]\n;;Name          Time         Value(mm/h)\n"_s;
    // For example, blocks {30, 60} of 5 minutes write "0:00 30" and "0:05 60", and the closing row
    // below writes "0:10 0".
    for (size_t k = 0; k < model.rain.intensities.size(); ++k)
        out += Row(
            {u"DESIGN_STORM"_s, HoursMinutes(int(k) * model.rain.stepMinutes), Num(model.rain.intensities[k], 4)});
    out += Row({u"DESIGN_STORM"_s, HoursMinutes(stormMinutes), u"0"_s});

    out += u"\n[REPORT]\nINPUT      NO\nCONTROLS   NO\nSUBCATCHMENTS ALL\nNODES ALL\nLINKS ALL\n"_s;

    const QList<std::pair<double, double>> at = NodeLayout(model, nodeIndex, nodeNames.size());
    // The extremes start at 0, so the map box always contains the origin; a margin of 50 m is
    // added on each side.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto &[x, y] : at) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    out += u"\n[MAP]\nDIMENSIONS %1 %2 %3 %4\nUNITS      Meters\n"_s.arg(Num(minX - 50, 2), Num(minY - 50, 2),
                                                                         Num(maxX + 50, 2), Num(maxY + 50, 2));
    out += u"\n[COORDINATES]\n;;Node          X-Coord      Y-Coord\n"_s;
    for (qsizetype k = 0; k < nodeNames.size(); ++k)
        out += Row({nodes.ids[k], Num(at[k].first, 2), Num(at[k].second, 2)});
    if (!model.subcatchments.empty()) {
        // A square of 20 m above its outlet, so that SWMM's map shows where each area drains.
        out += u"\n[POLYGONS]\n;;Subcatchment  X-Coord      Y-Coord\n"_s;
        for (size_t k = 0; k < model.subcatchments.size(); ++k) {
            // The square spans x − 20 to x and y + 15 to y + 35 around the outlet's position.
            const auto [x, y] = at[nodeIndex.value(model.subcatchments[k].outlet)];
            for (const auto &[dx, dy] : {std::pair{-20.0, 15.0}, {0.0, 15.0}, {0.0, 35.0}, {-20.0, 35.0}})
                out += Row({subs.ids[k], Num(x + dx, 2), Num(y + dy, 2)});
        }
    }

    // Only kinds with generated ids get [TAGS] lines, each pairing an id with its readable
    // original name.
    if (nodes.generated || links.generated || subs.generated) {
        out += u"\n[TAGS]\n"_s;
        if (nodes.generated)
            for (qsizetype k = 0; k < nodeNames.size(); ++k)
                out += Row({u"Node"_s, nodes.ids[k], TagText(nodeNames[k])});
        if (links.generated)
            for (qsizetype k = 0; k < linkNames.size(); ++k)
                out += Row({u"Link"_s, links.ids[k], TagText(linkNames[k])});
        if (subs.generated)
            for (qsizetype k = 0; k < subNames.size(); ++k)
                out += Row({u"Subcatch"_s, subs.ids[k], TagText(subNames[k])});
    }
    return out;
}

void SaveInput(const Model &model, const QString &path)
{
    // WriteInput runs fully before the file is touched, so a model error throws without writing
    // anything.
    const QByteArray bytes = WriteInput(model).toUtf8();
    const QString reason = WriteWholeFile(path, bytes);
    // WriteWholeFile reports success with an empty reason; any other text becomes part of the
    // Error.
    if (!reason.isEmpty())
        throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), reason));
}

} // namespace pluvenor::swmm
