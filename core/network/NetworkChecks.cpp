#include "network/NetworkChecks.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "network/NetworkCalc.h"
#include "network/NetworkElevations.h"

#include <QHash>
#include <algorithm>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

std::optional<double> number(const NetworkTable &t, int row, int column)
{
    return ParseDecimal(t.cell(row, column).trimmed());
}

// A material of the catalogue with its diameter lists read as numbers.
struct KnownMaterial {
    TPipeMaterial material;
    QList<double> nominals, inners;
};

// A pipe row as the checks need it; none for a ditch, an unknown material or a diameter
// that is no number. inner and outer are those of the size in the catalogue (mm); where it
// does not list the size, both are the diameter used.
struct PipeCells {
    const KnownMaterial *known = nullptr;
    QString materialName;
    double nominal = 0, used = 0, slope = 0;
    double inner = 0, outer = 0;
    QString diameterText() const { return known->material.prefix + GeneralNumberText(nominal); }
    // "DN800（内径785mm）": where pipes of two materials meet, the bores are what compare.
    QString innerText() const { return diameterText() + u"（内径"_s + GeneralNumberText(inner) + u"mm）"_s; }
};

// Reads each material once within one pass over the line (a line may have thousands of
// rows of a few materials).
class MaterialMemo {
public:
    MaterialMemo(const CheckMaterialLookup &lookup, int rows) : m_lookup(lookup), m_rows(size_t(std::max(rows, 0))) { }
    const KnownMaterial *find(const QString &name)
    {
        auto it = m_known.find(name);
        if (it == m_known.end()) {
            std::optional<KnownMaterial> known;
            if (auto material = m_lookup(name))
                known = KnownMaterial{*material, CatalogueNumbers(material->diameters),
                                      CatalogueNumbers(material->innerDiameters)};
            it = m_known.emplace(name, std::move(known)).first;
        }
        return it->second ? &*it->second : nullptr;
    }
    // Each row is read once within the pass, although it is also the upstream of another.
    std::optional<std::optional<PipeCells>> &rowCells(int row) { return m_rows.at(size_t(row - 1)); }

private:
    const CheckMaterialLookup &m_lookup;
    std::map<QString, std::optional<KnownMaterial>> m_known;
    std::vector<std::optional<std::optional<PipeCells>>> m_rows;
};

std::optional<PipeCells> readPipeCells(const NetworkTable &t, int row, MaterialMemo &materials)
{
    const QString name = t.cell(row, ColMaterial).trimmed();
    if (DitchKindOfCell(name) != 0)
        return std::nullopt;
    const KnownMaterial *known = materials.find(name);
    if (!known)
        return std::nullopt;
    const TPipeMaterial *material = &known->material;
    const auto nominal = NominalDiameterOfCell(t.cell(row, ColDiameter), material->prefix);
    const auto used = number(t, row, ColInnerOrSection);
    const auto slope = number(t, row, ColSlope);
    if (!nominal || !used || !slope)
        return std::nullopt;
    PipeCells cells{known, name, *nominal, *used, *slope, *used, *used};
    const qsizetype index = SizeIndex(*material, *nominal);
    if (const auto inner = ParseDecimal(material->innerDiameters.value(index)); index >= 0 && inner)
        cells.inner = *inner;
    if (const auto outer = OuterDiameter(*material, index))
        cells.outer = *outer;
    return cells;
}

const std::optional<PipeCells> &pipeCells(const NetworkTable &t, int row, MaterialMemo &materials)
{
    auto &cells = materials.rowCells(row);
    if (!cells)
        cells = readPipeCells(t, row, materials);
    return *cells;
}

// The rows ending at each manhole, so that a pass over the whole line finds the pipes
// flowing into a row without walking the line again for each (a line may have thousands).
using RowsByEnd = QHash<QString, std::vector<int>>;

RowsByEnd rowsByEnd(const NetworkTable &t)
{
    RowsByEnd ends;
    for (int r = 1; r <= t.rowCount(); ++r)
        if (const QString end = t.cell(r, ColEndManhole).trimmed(); !end.isEmpty())
            ends[end].push_back(r);
    return ends;
}

// The rows that flow into `row`: those ending at its start manhole, or in a line without
// manholes the row above.
std::vector<int> upstreamRows(const NetworkTable &t, int row, const RowsByEnd &ends)
{
    std::vector<int> rows;
    const QString start = t.cell(row, ColStartManhole).trimmed();
    if (start.isEmpty()) {
        if (row > 1)
            rows.push_back(row - 1);
        return rows;
    }
    for (int r : ends.value(start))
        if (r != row)
            rows.push_back(r);
    return rows;
}

std::optional<CheckFinding> decrease(const NetworkTable &t, int row, const PipeCells &down, MaterialMemo &materials,
                                     const RowsByEnd &ends)
{
    // Of several pipes flowing in, the largest is the one the rule compares with.
    std::optional<PipeCells> up;
    for (int r : upstreamRows(t, row, ends))
        if (const auto &p = pipeCells(t, r, materials); p && (!up || p->inner > up->inner))
            up = p;
    if (!up)
        return std::nullopt;
    const bool sameMaterial = up->materialName == down.materialName;
    // The texts of the finding are written only for a pipe that gets smaller.
    if (sameMaterial ? !DiameterDecreases(up->nominal, down.nominal) : !DiameterDecreases(up->inner, down.inner))
        return std::nullopt;
    const QString segment = t.cell(row, ColSegment).trimmed();
    if (sameMaterial)
        return CheckDiameterDecrease(segment, up->diameterText(), up->nominal, up->slope, down.diameterText(),
                                     down.nominal, down.slope,
                                     CatalogueSteps(down.known->nominals, up->nominal, down.nominal));
    // Pipes of two materials compare by their inner diameters (the nominal sizes of a dn
    // and a DN series mean different things), counted in the steps of the lower pipe's own
    // list of inner diameters.
    return CheckDiameterDecrease(segment, up->innerText(), up->inner, up->slope, down.innerText(), down.inner,
                                 down.slope, CatalogueSteps(down.known->inners, up->inner, down.inner));
}

} // namespace

CheckMaterialLookup MaterialLookupOf(std::function<TPipeMaterial(const QString &name)> load)
{
    return [load = std::move(load)](const QString &name) -> std::optional<TPipeMaterial> {
        try {
            TPipeMaterial material = load(name);
            if (material.diameters.isEmpty())
                return std::nullopt;
            return material;
        } catch (const Error &) {
            return std::nullopt;
        }
    };
}

CheckMaterialLookup CatalogueLookup(const PipeCatalogue &catalogue)
{
    return MaterialLookupOf([&catalogue](const QString &name) { return catalogue.LoadPipeMaterial(name); });
}

QStringList FindingTexts(const CheckFinding &f)
{
    return {f.segment, f.check, f.value, f.limit, f.clause, SeverityText(f.severity), f.note};
}

namespace {
CheckFindings checkRow(const NetworkTable &t, int row, MaterialMemo &materials, const RowsByEnd &ends)
{
    CheckFindings out;
    const QString segment = t.cell(row, ColSegment).trimmed();
    const auto velocity = number(t, row, ColVelocity);
    const auto capacity = number(t, row, ColCapacity);
    const auto designFlow = number(t, row, ColDesignFlow);
    if (!velocity)
        return out;
    const auto append = [&](const CheckFindings &more) { out.insert(out.end(), more.begin(), more.end()); };

    if (DitchKindOfCell(t.cell(row, ColMaterial).trimmed()) != 0) {
        DitchCheckInput in;
        in.segment = segment;
        const auto width = number(t, row, ColDiameter);
        const auto depth = ParseDecimal(TextAfterMarker(t.cell(row, ColInnerOrSection).trimmed(), u"×"_s));
        if (!width || !depth)
            return out;
        if (capacity)
            in.designFlowLps = designFlow;
        in.capacityLps = capacity.value_or(0);
        in.velocity = *velocity;
        in.bottomWidth = *width;
        in.waterDepth = *depth;
        in.totalDepth = number(t, row, ColDitchTotalDepth);
        in.lining = t.cell(row, ColDitchLining).trimmed();
        append(CheckDitch(in));
    } else {
        const auto &pipe = pipeCells(t, row, materials);
        if (!pipe)
            return out;
        PipeCheckInput in;
        in.segment = segment;
        SetCheckMaterial(in, pipe->known->material, pipe->known->nominals, pipe->known->inners);
        if (capacity)
            in.designFlowLps = designFlow;
        in.capacityLps = capacity.value_or(0);
        in.velocity = *velocity;
        in.slopePermille = pipe->slope;
        in.nominalD = pipe->nominal;
        in.kind = SegmentKindOfText(t.cell(row, ColSegmentKind)).value_or(SegmentKind::Main);
        append(CheckPipe(in));
        if (const auto f = decrease(t, row, *pipe, materials, ends))
            out.push_back(*f);
        // The cover is measured to the pipe's outer top (GB 50014), as the elevations lay it.
        const double height = pipe->outer / 1000;
        const auto road = RoadKindOfText(t.cell(row, ColRoadKind)).value_or(RoadKind::Carriageway);
        if (const auto f
            = CheckCover(segment, number(t, row, ColDepthStart), number(t, row, ColDepthEnd), height, road))
            out.push_back(*f);
    }
    if (const auto drop = DropOfCell(t.cell(row, ColDrop)))
        if (const auto f = CheckDrop(segment, *drop))
            out.push_back(*f);
    return out;
}

} // namespace

CheckFindings CheckNetworkRow(const NetworkTable &table, int row, const CheckMaterialLookup &lookup)
{
    MaterialMemo materials(lookup, table.rowCount());
    return checkRow(table, row, materials, rowsByEnd(table));
}

std::vector<CheckFindings> NetworkRowFindings(const NetworkTable &table, const CheckMaterialLookup &lookup)
{
    MaterialMemo materials(lookup, table.rowCount());
    const RowsByEnd ends = rowsByEnd(table);
    std::vector<CheckFindings> rows;
    rows.reserve(size_t(table.rowCount()));
    for (int r = 1; r <= table.rowCount(); ++r)
        rows.push_back(checkRow(table, r, materials, ends));
    return rows;
}

CheckFindings NetworkFindings(const NetworkTable &table, const CheckMaterialLookup &lookup)
{
    MaterialMemo materials(lookup, table.rowCount());
    const RowsByEnd ends = rowsByEnd(table);
    CheckFindings out;
    for (int r = 1; r <= table.rowCount(); ++r) {
        if (table.cell(r, ColCheck).isEmpty())
            continue;
        const CheckFindings row = checkRow(table, r, materials, ends);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void WriteNetworkChecks(NetworkTable &table, const CheckMaterialLookup &lookup)
{
    MaterialMemo materials(lookup, table.rowCount());
    const RowsByEnd ends = rowsByEnd(table);
    std::vector<QString> results(size_t(table.rowCount()));
    for (int r = 1; r <= table.calculatedRows(); ++r)
        results[size_t(r - 1)] = CheckSummaryText(checkRow(table, r, materials, ends));
    for (int r = 1; r <= table.rowCount(); ++r)
        table.setCell(r, ColCheck, results[size_t(r - 1)]);
}

QString NetworkCheckToolTip(const CheckFindings &rowFindings)
{
    if (rowFindings.empty())
        return CheckResultText(rowFindings);
    return FindingLines(rowFindings).join(u'\n');
}

QStringList NetworkCheckListHeadings()
{
    return {u"管段编号"_s, u"校核项目"_s, u"数值"_s, u"限值"_s, u"条文"_s, u"结果"_s, u"说明"_s};
}

QList<QStringList> NetworkCheckListLines(const CheckFindings &findings)
{
    QList<QStringList> lines;
    for (const CheckFinding &f : findings)
        lines << FindingTexts(f);
    if (lines.isEmpty())
        lines << QStringList{QString(), u"各管段均通过"_s + CheckStandardName() + u"校核"_s};
    return lines;
}

QColor CheckResultColour(const QString &result)
{
    if (result == SeverityText(CheckSeverity::Error))
        return QColor(0xF4, 0xC7, 0xC3);
    if (result == SeverityText(CheckSeverity::Warning))
        return QColor(0xFF, 0xEB, 0x9C);
    if (result == PassedText())
        return QColor(0xD9, 0xEA, 0xD3);
    return QColor();
}

} // namespace pluvenor
