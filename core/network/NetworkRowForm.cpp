/*
 * Models the dialog that adds, inserts or modifies one row of the sewer-line table. It keeps the
 * field texts, the material list and the diameter list of the chosen pipe, and it supplies the
 * labels, units, placeholders and visibility for each field. A press of the action button runs
 * Validate, which checks the texts and rewrites them in normalized form, and then writeRow, which
 * reads those texts back and relies on every number in them parsing. FillFromRow runs the other
 * way, from a table row back into the fields. The material index has to be set, through
 * selectMaterial, before a diameter is looked up in the reloaded list.
 */
#include "network/NetworkRowForm.h"

#include "checks/DesignChecks.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "engine/TAllData.h"
#include "network/NetworkTopology.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

// Builds the material cell of a ditch: its name and "n=" roughness, plus "m=" side slope only for
// the trapezoid ditch. For a trapezoid, roughness "0.014" and slope "2" give the name followed by
// " n=0.014 m=2". FillFromRow reads these back after the "n=" and "m=" markers.
QString DitchDescriptor(const QString &ditchName, const QString &roughness, const QString &sideSlope)
{
    if (ditchName == TrapezoidDitch)
        return u"%1 n=%2 m=%3"_s.arg(ditchName, roughness, sideSlope);
    return u"%1 n=%2"_s.arg(ditchName, roughness);
}

// The choices for lengthUnit. "km" makes Validate and writeRow multiply by 1000, and FillFromRow
// divide by 1000 for display.
const QStringList &NetworkRowForm::LengthUnits()
{
    static const QStringList units = {u"m"_s, u"km"_s};
    return units;
}

// The choices for areaUnit. "m2" is divided by 10000 to give the hectares the column holds.
const QStringList &NetworkRowForm::AreaUnits()
{
    static const QStringList units = {u"ha"_s, u"m2"_s};
    return units;
}

// Fixed starting texts come first, then the main window's defaults.
NetworkRowForm::NetworkRowForm(Mode mode, const NetworkRowDefaults &defaults, PipeMaterialLoader loader)
    : m_mode(mode), m_defaults(defaults), m_loader(std::move(loader))
{
    text(RowField::PipeLength) = u"30"_s;
    text(RowField::WaterArea) = u"1000"_s;
    text(RowField::JingLiuXiShu) = u"0.65"_s;
    text(RowField::GouShen) = u"0.50"_s;
    text(RowField::BianPoXiShu) = u"2.00"_s;
    // The main window's mode-4 boxes.
    text(RowField::HengGuanPoDu) = defaults.slope;
    text(RowField::RepeatYear) = defaults.repeatYear;
    text(RowField::GouKuan) = defaults.ditchWidth;
    text(RowField::GouCuCaoXiShu) = defaults.ditchRoughness;
    text(RowField::ZhuanFlow) = u"0"_s;
    materials = defaults.materials;
    calcByInner = defaults.calcByInner;
    // An out-of-range default falls back to the first material, or to -1 when the list is empty.
    // For example, index 5 with three materials gives 0.
    materialIndex = defaults.materialIndex >= 0 && defaults.materialIndex < materials.size()
        ? defaults.materialIndex
        : (materials.isEmpty() ? -1 : 0);
    // Add and insert do not use the diameter list: a material that cannot be read only
    // leaves it empty here (modify reads it again and reports the failure).
    try {
        cbb_PipeChange();
    } catch (const Error &) {
        diameters.clear();
        innerDiameters.clear();
        diameterIndex = -1;
    }
}

// With no valid current row, or an empty table, the form becomes an Add form, so writeRow appends
// instead of inserting.
NetworkRowForm NetworkRowForm::ForInsert(const NetworkTable &table, int currentRow, const NetworkRowDefaults &defaults,
                                         PipeMaterialLoader loader)
{
    const bool asAdd = currentRow < 1 || currentRow > table.rowCount() || table.IsNetworkEmpty();
    return NetworkRowForm(asAdd ? Mode::Add : Mode::Insert, defaults, std::move(loader));
}

// Returns nothing when there is no valid row to modify. Otherwise the form opens already filled
// from that row.
std::optional<NetworkRowForm> NetworkRowForm::ForModify(const NetworkTable &table, int currentRow,
                                                        const NetworkRowDefaults &defaults, PipeMaterialLoader loader)
{
    if (currentRow < 1 || currentRow > table.rowCount() || table.IsNetworkEmpty())
        return std::nullopt;
    NetworkRowForm form(Mode::Modify, defaults, std::move(loader));
    form.FillFromRow(table, currentRow);
    return form;
}

// Changes only the mode. The field texts and the lists keep their values, though rowsBelowMaterial
// and isShown now answer for the new mode.
void NetworkRowForm::setMode(Mode mode)
{
    m_mode = mode;
}

// Modify breaks out of the switch, so the final return also covers any other enumerator value.
QString NetworkRowForm::caption() const
{
    switch (m_mode) {
    case Mode::Add:
        return u"添加数据"_s;
    case Mode::Insert:
        return u"插入数据"_s;
    case Mode::Modify:
        break;
    }
    return u"修改数据"_s;
}

QString NetworkRowForm::actionText() const
{
    switch (m_mode) {
    case Mode::Add:
        return u"添加"_s;
    case Mode::Insert:
        return u"插入"_s;
    case Mode::Modify:
        break;
    }
    return u"修改"_s;
}

// Empty when the index is outside the list, for example -1 when there are no materials.
QString NetworkRowForm::selectedMaterial() const
{
    return materialIndex >= 0 && materialIndex < materials.size() ? materials[materialIndex] : QString();
}

// 0 is a pipe, 1 the rectangular ditch and 2 the trapezoid ditch. Each is matched by its whole
// name. rowsBelowMaterial, isShown, writeRow and FillFromRow all branch on this value.
int NetworkRowForm::kind() const
{
    const QString m = selectedMaterial();
    if (m == RectDitch)
        return 1;
    if (m == TrapezoidDitch)
        return 2;
    return 0;
}

// Reloads the diameter list for the new material. An Error from the loader is not caught here,
// unlike in the constructor.
void NetworkRowForm::selectMaterial(int index)
{
    materialIndex = index;
    cbb_PipeChange();
}

// Only a pipe with a loader reloads. A ditch, an empty name or a missing loader leaves the lists
// as they were.
void NetworkRowForm::cbb_PipeChange()
{
    if (kind() != 0 || selectedMaterial().isEmpty() || !m_loader)
        return;
    const TPipeMaterial pipe = m_loader(selectedMaterial());
    diameters.clear();
    // Each shown entry is the prefix followed by the diameter. When calcByInner is false, writeRow
    // keeps only the digits of the entry, so a prefix P with "300" gives "P300" and is stored as
    // "300".
    for (const QString &d : pipe.diameters)
        diameters << pipe.prefix + d;
    innerDiameters = pipe.innerDiameters;
    // Each reload selects the first diameter, or -1 when the list is empty.
    diameterIndex = diameters.isEmpty() ? -1 : 0;
}

// The fields under the material box, in display order. Only Modify shows the diameter of a pipe or
// the depth of a ditch, and only the trapezoid shows the side slope.
std::vector<RowField> NetworkRowForm::rowsBelowMaterial() const
{
    // Diameter and depth are given only when modifying: add and insert leave them to the
    // initial calculation.
    const bool modify = m_mode == Mode::Modify;
    std::vector<RowField> rows;
    if (kind() == 0) {
        if (modify)
            rows.push_back(RowField::Diameter);
    } else {
        if (modify)
            rows.push_back(RowField::GouShen);
        rows.push_back(RowField::GouKuan);
        if (kind() == 2)
            rows.push_back(RowField::BianPoXiShu);
        rows.push_back(RowField::GouCuCaoXiShu);
    }
    rows.push_back(RowField::HengGuanPoDu);
    rows.push_back(RowField::ZhuanFlow);
    return rows;
}

// The fields that may stay blank. Validate checks each one only when it is filled.
const std::vector<RowField> &NetworkRowForm::OptionalFields()
{
    static const std::vector<RowField> fields = {
        RowField::StartManhole, RowField::EndManhole,      RowField::SegmentId,   RowField::GroundStart,
        RowField::GroundEnd,    RowField::InvertStart,     RowField::SegmentKind, RowField::RoadKind,
        RowField::DitchLining,  RowField::DitchTotalDepth,
    };
    return fields;
}

const QStringList &NetworkRowForm::ChoicesOf(RowField f)
{
    // A static empty list, so that the returned reference stays valid for fields with no choices.
    static const QStringList none;
    switch (f) {
    case RowField::SegmentKind:
        return SegmentKindItems();
    case RowField::RoadKind:
        return RoadKindItems();
    case RowField::DitchLining:
        return DitchLiningItems();
    default:
        return none;
    }
}

// The lining defaults to its last item and every other field to its first. An empty lining list
// would give -1.
int NetworkRowForm::DefaultChoiceOf(RowField f)
{
    return f == RowField::DitchLining ? int(DitchLiningItems().size()) - 1 : 0;
}

// The fields that every row has are always shown. The ditch extras are shown only when kind is not
// 0, and the rest follow rowsBelowMaterial.
bool NetworkRowForm::isShown(RowField f) const
{
    switch (f) {
    case RowField::PipeLength:
    case RowField::WaterArea:
    case RowField::RepeatYear:
    case RowField::JingLiuXiShu:
    case RowField::Pipe:
    case RowField::StartManhole:
    case RowField::EndManhole:
    case RowField::SegmentId:
    case RowField::GroundStart:
    case RowField::GroundEnd:
    case RowField::InvertStart:
    case RowField::SegmentKind:
    case RowField::RoadKind:
        return true;
    case RowField::DitchLining:
    case RowField::DitchTotalDepth:
        return kind() != 0;
    default:
        break;
    }
    const auto rows = rowsBelowMaterial();
    return std::find(rows.begin(), rows.end(), f) != rows.end();
}

// Differs from labelOf(HengGuanPoDu) when a ditch is chosen.
QString NetworkRowForm::slopeLabel() const
{
    return kind() == 0 ? u"管道坡度:"_s : u"明沟坡度"_s;
}

// Validate drops the last character with chopped(1) to put a label inside brackets in its
// messages. Both the full-width colon and the ASCII colon of the slope are one character.
QString NetworkRowForm::labelOf(RowField f)
{
    switch (f) {
    case RowField::PipeLength:
        return u"管段长度："_s;
    case RowField::WaterArea:
        return u"汇水面积："_s;
    case RowField::RepeatYear:
        return u"   重现期："_s;
    case RowField::JingLiuXiShu:
        return u"径流系数："_s;
    case RowField::Pipe:
        return u"管道材质："_s;
    case RowField::Diameter:
        return u"管径："_s;
    case RowField::GouShen:
        return u"有效水深："_s;
    case RowField::GouKuan:
        return u"明沟底宽："_s;
    case RowField::BianPoXiShu:
        return u"边坡系数："_s;
    case RowField::GouCuCaoXiShu:
        return u"粗糙系数："_s;
    case RowField::HengGuanPoDu:
        return u"管道坡度:"_s;
    case RowField::ZhuanFlow:
        return u"附加流量："_s;
    case RowField::StartManhole:
        return u"起点井号："_s;
    case RowField::EndManhole:
        return u"终点井号："_s;
    case RowField::GroundStart:
        return u"起点地面标高："_s;
    case RowField::GroundEnd:
        return u"终点地面标高："_s;
    case RowField::InvertStart:
        return u"起点管内底标高："_s;
    case RowField::SegmentKind:
        return u"管段类型："_s;
    case RowField::RoadKind:
        return u"道路类型："_s;
    case RowField::DitchLining:
        return u"明沟衬砌："_s;
    case RowField::DitchTotalDepth:
        return u"明沟总深："_s;
    case RowField::SegmentId:
        return u"管段编号："_s;
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

QString NetworkRowForm::unitOf(RowField f)
{
    switch (f) {
    case RowField::RepeatYear:
        return u"年"_s;
    case RowField::GouShen:
    case RowField::GouKuan:
    case RowField::GroundStart:
    case RowField::GroundEnd:
    case RowField::InvertStart:
    case RowField::DitchTotalDepth:
        return u"m"_s;
    case RowField::HengGuanPoDu:
        return u"‰(千分)"_s;
    case RowField::ZhuanFlow:
        return u"L/s"_s;
    default:
        return QString();
    }
}

QString NetworkRowForm::placeholderOf(RowField f)
{
    switch (f) {
    case RowField::PipeLength:
        return u"请输入管道长度"_s;
    case RowField::WaterArea:
        return u"请输入汇水面积"_s;
    case RowField::RepeatYear:
        return u"请输入重现期"_s;
    case RowField::JingLiuXiShu:
        return u"请输入径流系数"_s;
    case RowField::GouShen:
        return u"请输入明沟深度"_s;
    case RowField::GouKuan:
        return u"明沟底部的宽度"_s;
    case RowField::BianPoXiShu:
        return u"边坡系数m=B/H"_s;
    case RowField::GouCuCaoXiShu:
        return u"请输入粗糙系数"_s;
    case RowField::HengGuanPoDu:
        return u"请输入管段坡度"_s;
    case RowField::ZhuanFlow:
        return u"请输入附加流量"_s;
    case RowField::StartManhole:
    case RowField::EndManhole:
        return u"单一管线可不填"_s;
    case RowField::GroundStart:
    case RowField::GroundEnd:
        return u"不算标高可不填"_s;
    case RowField::InvertStart:
        return u"按最小覆土确定"_s;
    case RowField::DitchTotalDepth:
        return u"可不填"_s;
    case RowField::SegmentId:
        return u"按井号生成"_s;
    default:
        return QString();
    }
}

QString NetworkRowForm::hintOf(RowField f)
{
    switch (f) {
    case RowField::GouShen:
        return u"有效水深，导出excel后可以加上超高作为沟深"_s;
    case RowField::ZhuanFlow:
        return u"计算管段外的转输流量"_s;
    case RowField::StartManhole:
        return u"管段上游的检查井编号；填写井号后，各管段按井号连成树状管网"_s;
    case RowField::EndManhole:
        return u"管段下游的检查井编号"_s;
    case RowField::InvertStart:
        return u"起端管段给定的管内底标高，低于按最小覆土求得的标高时采用"_s;
    case RowField::DitchTotalDepth:
        return u"有效水深加超高"_s;
    case RowField::SegmentId:
        return u"不填时按“起点井号-终点井号”生成（如Y5-Y2），未填井号时按行号编号"_s;
    default:
        return QString();
    }
}

// Filters keys in the four plain-number fields to digits, '.' and QChar(8), the backspace. Pasted
// text still reaches Validate, which checks every value.
bool NetworkRowForm::KeyAccepted(RowField f, QChar key)
{
    switch (f) {
    case RowField::PipeLength:
    case RowField::WaterArea:
    case RowField::JingLiuXiShu:
    case RowField::RepeatYear:
        return (key >= u'0' && key <= u'9') || key == u'.' || key == QChar(8);
    default:
        return true;
    }
}

namespace {
QString balloonText(const QString &label)
{
    return u"出错："_s + label + u"数值有误，请检查！"_s;
}
} // namespace

// Returns the first failing field in check order. On the way it rewrites every text it accepts, so
// a failure can leave the earlier fields already normalized.
std::optional<NetworkRowForm::FieldError> NetworkRowForm::Validate()
{
    // Each value as its column will hold it (unit converted, `decimals` decimals, 0 for the
    // general form) has to be a valid input of the line (IsNetworkInputValue): a slope of
    // −3 or a negative additional flow is refused here, not blamed on the flow later.
    struct Check {
        RowField field;
        const char16_t *label;
        int decimals;
        bool zeroAllowed;
        double scale = 1;
    };
    // The scale turns a typed value into the column's unit before rounding. For example, 0.5 km is
    // held as 500.00 and 15000 m2 as 1.5000 ha.
    std::vector<Check> checks = {
        {RowField::PipeLength, u"[管段长度]", 2, true, lengthUnit == u"km"_s ? 1000.0 : 1.0},
        {RowField::WaterArea, u"[汇水面积]", 4, true, areaUnit == u"m2"_s ? 1 / 10000.0 : 1.0},
        {RowField::JingLiuXiShu, u"[径流系数]", 3, true},
        {RowField::HengGuanPoDu, u"[管段坡度]", 2, false},
        {RowField::ZhuanFlow, u"[附加流量]", 2, true},
    };
    const QString material = selectedMaterial();
    const bool ditch = material.contains(RectDitch) || material.contains(TrapezoidDitch);
    if (ditch) {
        checks.push_back({RowField::GouKuan, u"[明沟底宽]", 0, true});
        checks.push_back({RowField::GouCuCaoXiShu, u"[粗糙系数]", 0, false});
    }
    if (material.contains(TrapezoidDitch))
        checks.push_back({RowField::BianPoXiShu, u"[边坡系数]", 0, true});
    // Also read by the action: checked before the table is touched.
    checks.push_back({RowField::RepeatYear, u"[重现期]", 1, false});
    if (ditch && m_mode == Mode::Modify)
        checks.push_back({RowField::GouShen, u"[有效水深]", 3, false}); // kept to the millimetre

    for (const Check &c : checks) {
        QString &t = text(c.field);
        const auto v = ParseDecimal(t);
        // A decimals value of 0 checks the value as typed, with no rounding and no scaling.
        const double held = v ? (c.decimals > 0 ? RoundHalfUp(*v * c.scale, c.decimals) : *v) : 0;
        if (!v || *v < 0 || !IsNetworkInputValue(held, c.decimals, c.zeroAllowed))
            return FieldError{c.field, balloonText(QString::fromUtf16(c.label))};
        // A segment has a length, and a slope no steeper than a sewer is laid.
        if (c.field == RowField::PipeLength && held == 0)
            return FieldError{c.field, u"出错：[管段长度]应大于0，请检查！"_s};
        if (c.field == RowField::HengGuanPoDu && !IsSlopeInRange(held))
            return FieldError{c.field, u"出错：[管段坡度]"_s + SlopeRangeText() + u"，请检查！"_s};
        // The depth goes into the table as this text: to the millimetre, as the line keeps it.
        t = GeneralNumberText(c.field == RowField::GouShen ? held : *v);
    }
    // The optional group, after the fields of every line: empty, or what its column takes.
    for (RowField f : {RowField::StartManhole, RowField::EndManhole}) {
        QString &t = text(f);
        t = t.trimmed();
        if (!t.isEmpty() && !IsManholeId(t))
            return FieldError{f, u"出错：["_s + labelOf(f).chopped(1) + u"]不能含有空格、逗号或引号，请检查！"_s};
        if (const QString problem = UnwritableTextProblem(t); !problem.isEmpty())
            return FieldError{f, u"出错：["_s + labelOf(f).chopped(1) + u"]"_s + problem + u"，请检查！"_s};
    }
    {
        QString &t = text(RowField::SegmentId);
        t = t.trimmed();
        if (const QString problem = UnwritableTextProblem(t); !problem.isEmpty())
            return FieldError{RowField::SegmentId, u"出错：[管段编号]"_s + problem + u"，请检查！"_s};
    }
    // A blank elevation is cleared to empty, so that writeRow's elevation lambda writes an empty
    // cell without parsing it.
    for (RowField f : {RowField::GroundStart, RowField::GroundEnd, RowField::InvertStart}) {
        QString &t = text(f);
        if (t.trimmed().isEmpty()) {
            t.clear();
            continue;
        }
        const auto v = ElevationOfText(t);
        if (!v)
            return FieldError{f, balloonText(u'[' + labelOf(f).chopped(1) + u']')};
        t = GeneralNumberText(*v);
    }
    // A choice must equal one of its items exactly. An empty text is allowed.
    for (RowField f : {RowField::SegmentKind, RowField::RoadKind, RowField::DitchLining})
        if (!text(f).isEmpty() && !ChoicesOf(f).contains(text(f)))
            return FieldError{f, balloonText(u'[' + labelOf(f).chopped(1) + u']')};
    // The total depth is checked only for a ditch and is kept to the millimetre like the depth. A
    // value of 0 is refused.
    if (QString &t = text(RowField::DitchTotalDepth); ditch && !t.trimmed().isEmpty()) {
        const auto v = ParseDecimal(t);
        if (!v || *v < 0 || !IsNetworkInputValue(RoundHalfUp(*v, 3), 3, false))
            return FieldError{RowField::DitchTotalDepth, balloonText(u"[明沟总深]"_s)};
        t = GeneralNumberText(*v);
    }
    return std::nullopt;
}

// Runs in order: the field checks, the duplicate id, the start-invert trial, then the write. When
// writeRow returns 0 (a Modify with no valid row), the result holds neither an error nor a target
// row.
NetworkRowForm::ActionResult NetworkRowForm::btn_AddClick(NetworkTable &table, int currentRow)
{
    ActionResult result;
    if (auto error = Validate()) {
        result.error = error;
        return result;
    }
    // A typed id names one segment: another row of that id would make every message about
    // it ambiguous.
    if (const QString &id = text(RowField::SegmentId); !id.isEmpty())
        for (int r = 1; r <= table.rowCount(); ++r)
            if (!(m_mode == Mode::Modify && r == currentRow) && table.cell(r, ColSegment).trimmed() == id) {
                result.error
                    = FieldError{RowField::SegmentId, u"出错：[管段编号]“%1”已经用于另一管段，请检查！"_s.arg(id)};
                return result;
            }
    // A start invert is given where a line starts: below a junction it follows from the
    // segments above. Tried on a copy, so that the table is not touched when it is refused.
    if (!text(RowField::InvertStart).isEmpty()) {
        // The copy gets no change listener, so writing the trial row notifies nothing.
        NetworkTable trial = table;
        trial.setChangeListener(nullptr);
        const int row = writeRow(trial, currentRow);
        const NetworkTopology topology = NetworkTopologyOf(trial);
        // When the topology has an error, this check is skipped and the invert is kept.
        if (row > 0 && topology.error.isEmpty() && !topology.isSource(row)) {
            result.error = FieldError{RowField::InvertStart,
                                      u"出错：[起点管内底标高]只能给起端管段，本管段有上游管段流入，请清空！"_s};
            return result;
        }
    }
    const int target = writeRow(table, currentRow);
    if (target == 0)
        return result;
    // The next segment entered in the open dialog is another one: its id is not this one's.
    if (m_mode != Mode::Modify)
        text(RowField::SegmentId).clear();
    // Listeners are notified once, after the whole row is written.
    table.notifyChanged();
    result.targetRow = target;
    return result;
}

// Validate must have passed first: value() dereferences ParseDecimal results without checking
// them. Returns the written row, or 0 when a Modify has no valid row.
int NetworkRowForm::writeRow(NetworkTable &table, int currentRow)
{
    const auto value = [this](RowField f) { return *ParseDecimal(text(f)); };

    int target = 0;
    const bool rowValid = currentRow >= 1 && currentRow <= table.rowCount() && !table.IsNetworkEmpty();
    if (m_mode == Mode::Modify) {
        if (!rowValid)
            return 0;
        target = currentRow;
    } else if (m_mode == Mode::Insert && rowValid) {
        table.insertBlankRowBefore(currentRow);
        target = currentRow;
    } else {
        // The blank row of an empty table is filled first.
        if (!table.cell(table.rowCount(), ColSegment).isEmpty())
            table.appendRow();
        target = table.rowCount();
    }
    // Every column is cleared first. A column this method does not set, such as a pipe's diameter
    // on Add or Insert, stays empty.
    table.clearRow(target);
    // A typed id stands; else the segment is named by its manholes, or numbered.
    table.setCell(target, ColSegment,
                  text(RowField::SegmentId).isEmpty()
                      ? NewSegmentId(text(RowField::StartManhole), text(RowField::EndManhole), target)
                      : text(RowField::SegmentId));
    table.Renumber();

    // Converted again from the unit typed. For example, "0.5" in km is written as "500.00".
    double length = value(RowField::PipeLength);
    if (lengthUnit == u"km"_s)
        length *= 1000;
    double area = value(RowField::WaterArea);
    if (areaUnit == u"m2"_s)
        area /= 10000;
    table.setCell(target, ColLength, FormatFixed(length, 2));
    table.setCell(target, ColArea, FormatFixed(area, 4));
    table.setCell(target, ColRepeatYear, FormatFixed(value(RowField::RepeatYear), 1));
    table.setCell(target, ColRunoff, FormatFixed(value(RowField::JingLiuXiShu), 3));
    table.setCell(target, ColExtraFlow, FormatFixed(value(RowField::ZhuanFlow), 2));

    const int k = kind();
    if (k != 0) {
        table.setCell(target, ColMaterial,
                      DitchDescriptor(selectedMaterial(), text(RowField::GouCuCaoXiShu), text(RowField::BianPoXiShu)));
        table.setCell(target, ColDiameter, text(RowField::GouKuan));
        table.setCell(target, ColInnerOrSection, QString());
    } else {
        table.setCell(target, ColMaterial, selectedMaterial());
    }
    if (m_mode == Mode::Modify) {
        if (k != 0) {
            // A section of width×depth, such as "0.8×0.5". FillFromRow reads the depth back after
            // the "×".
            table.setCell(target, ColInnerOrSection, text(RowField::GouKuan) + u"×"_s + text(RowField::GouShen));
        } else if (diameterIndex < 0 || diameterIndex >= diameters.size()) {
            table.setCell(target, ColDiameter, QString());
            table.setCell(target, ColInnerOrSection, QString());
        } else {
            const QString entry = diameters[diameterIndex];
            table.setCell(target, ColDiameter, entry);
            QString used;
            // Uses the inner diameter at the same index when calcByInner is set, or nothing if
            // that list is shorter. Otherwise it uses the digits of the shown entry.
            if (calcByInner) {
                if (diameterIndex < innerDiameters.size())
                    used = innerDiameters[diameterIndex];
            } else {
                for (QChar c : entry)
                    if (c >= u'0' && c <= u'9')
                        used += c;
            }
            table.setCell(target, ColInnerOrSection, used);
        }
    }
    table.setCell(target, ColSlope, FormatSlope(value(RowField::HengGuanPoDu)));

    table.setCell(target, ColStartManhole, text(RowField::StartManhole));
    table.setCell(target, ColEndManhole, text(RowField::EndManhole));
    const auto elevation = [&](RowField f) { return text(f).isEmpty() ? QString() : FormatElevation(value(f)); };
    table.setCell(target, ColGroundStart, elevation(RowField::GroundStart));
    table.setCell(target, ColGroundEnd, elevation(RowField::GroundEnd));
    table.setCell(target, ColGivenInvertStart, elevation(RowField::InvertStart));
    table.setCell(target, ColSegmentKind, text(RowField::SegmentKind));
    table.setCell(target, ColRoadKind, text(RowField::RoadKind));
    // A pipe has no lining: what the fields hold for a ditch is not written to it.
    if (k != 0) {
        table.setCell(target, ColDitchLining, text(RowField::DitchLining));
        table.setCell(target, ColDitchTotalDepth, elevation(RowField::DitchTotalDepth));
    }
    return target;
}

// Runs writeRow in reverse. Length and area are shown in the chosen units, and the material is
// matched by the ditch name it contains or else by its whole text.
void NetworkRowForm::FillFromRow(const NetworkTable &table, int row)
{
    const auto cell = [&](int c) { return table.cell(row, c); };
    text(RowField::PipeLength) = cell(ColLength);
    if (lengthUnit == u"km"_s)
        if (const auto v = ParseDecimal(cell(ColLength)))
            text(RowField::PipeLength) = GeneralNumberText(*v / 1000);
    text(RowField::WaterArea) = cell(ColArea);
    if (areaUnit == u"m2"_s)
        if (const auto v = ParseDecimal(cell(ColArea)))
            text(RowField::WaterArea) = GeneralNumberText(*v * 10000);
    text(RowField::JingLiuXiShu) = cell(ColRunoff);

    const QString material = cell(ColMaterial);
    int index = -1;
    if (material.contains(TrapezoidDitch))
        index = int(materials.indexOf(TrapezoidDitch));
    else if (material.contains(RectDitch))
        index = int(materials.indexOf(RectDitch));
    else
        index = int(materials.indexOf(material));
    // A material missing from the list falls back to the valid default index, or to the first
    // material.
    if (index < 0 && !materials.isEmpty())
        index = m_defaults.materialIndex >= 0 && m_defaults.materialIndex < materials.size() ? m_defaults.materialIndex
                                                                                             : 0;
    // This must come before the diameter lookup below, because it reloads the diameter list of
    // this material.
    selectMaterial(index);

    const int k = kind();
    if (k != 0) {
        // The roughness and side slope come from the material text that DitchDescriptor wrote, and
        // the width comes from the diameter cell.
        text(RowField::GouCuCaoXiShu) = TextAfterMarker(material, u"n="_s);
        if (k == 2)
            text(RowField::BianPoXiShu) = TextAfterMarker(material, u"m="_s);
        text(RowField::GouKuan) = cell(ColDiameter);
        text(RowField::GouShen) = TextAfterMarker(cell(ColInnerOrSection), u"×"_s);
        // Depths are millimetres: the long form of an older file ("0.956000000000001")
        // shows as 0.956.
        if (const auto depth = ParseDecimal(text(RowField::GouShen)); depth && IsNetworkInputValue(*depth, 3, false))
            text(RowField::GouShen) = GeneralNumberText(RoundHalfUp(*depth, 3));
    } else {
        // A diameter not found in the list gives -1, so writeRow writes empty diameter cells
        // unless another is chosen.
        diameterIndex = int(diameters.indexOf(cell(ColDiameter).trimmed()));
    }
    text(RowField::RepeatYear) = cell(ColRepeatYear);
    text(RowField::HengGuanPoDu) = cell(ColSlope);
    text(RowField::ZhuanFlow) = cell(ColExtraFlow);

    text(RowField::StartManhole) = cell(ColStartManhole);
    text(RowField::EndManhole) = cell(ColEndManhole);
    // An id the row would be given anyway shows empty, so that new manholes rename it.
    const QString id = cell(ColSegment).trimmed();
    // With manholes Y5 and Y2 and the id "Y5-Y2", the field shows empty. Changing the manholes
    // then renames the segment.
    text(RowField::SegmentId) = id == NewSegmentId(cell(ColStartManhole), cell(ColEndManhole), row) ? QString() : id;
    text(RowField::GroundStart) = cell(ColGroundStart);
    text(RowField::GroundEnd) = cell(ColGroundEnd);
    text(RowField::InvertStart) = cell(ColGivenInvertStart);
    text(RowField::SegmentKind) = cell(ColSegmentKind);
    text(RowField::RoadKind) = cell(ColRoadKind);
    text(RowField::DitchLining) = cell(ColDitchLining);
    text(RowField::DitchTotalDepth) = cell(ColDitchTotalDepth);
}

} // namespace pluvenor
