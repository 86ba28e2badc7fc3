/*
 * Turns a calculated network table into profile rows, one per table row, reading each row's
 * length, slope, ground and invert elevations and drawn height. ProfileOfTable then hands those
 * rows to ProfilePathOfRows and the resulting path to LayoutProfile. Any missing or unparsable
 * number stops the whole read with an Error that names the segment and the column.
 */
#include "profile/ProfileOfTable.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "network/NetworkElevations.h"
#include "network/NetworkTopology.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

std::vector<ProfileRow> ProfileRowsOfTable(const NetworkTable &table, const MaterialLookup &materials)
{
    if (table.IsNetworkEmpty())
        throw Error(u"管线中没有管段，无法绘制纵断面图"_s);
    if (!LineHasElevations(table))
        throw Error(u"管线没有填写地面标高，无法绘制纵断面图：请在各管段填写起点和终点地面标高后初算"_s);
    const bool chain = IsChainTable(table);
    std::vector<ProfileRow> rows;
    rows.reserve(size_t(table.rowCount()));
    // Table rows are read from 1 to rowCount, so in a chain row 3 runs from manhole "3" to manhole
    // "4", matching its segment numbers.
    for (int r = 1; r <= table.rowCount(); ++r) {
        ProfileRow p;
        p.segment = table.cell(r, ColSegment).trimmed();
        // Captures p by reference, so p.segment is set first for the message to name it. A blank
        // or non-finite cell throws instead of being drawn as zero.
        const auto number = [&](int column) -> double {
            const auto v = ParseDecimal(table.cell(r, column));
            if (!v || !std::isfinite(*v))
                throw Error(u"管段“%1”的[%2]没有计算结果，请先初算！"_s.arg(p.segment, NetworkHeadings()[column]));
            return *v;
        };
        if (chain) {
            p.startManhole = QString::number(r);
            p.endManhole = QString::number(r + 1);
        } else {
            p.startManhole = table.cell(r, ColStartManhole).trimmed();
            p.endManhole = table.cell(r, ColEndManhole).trimmed();
        }
        p.length = number(ColLength);
        p.slopePermille = number(ColSlope);
        p.groundStart = number(ColGroundStart);
        p.groundEnd = number(ColGroundEnd);
        p.invertStart = number(ColInvertStart);
        p.invertEnd = number(ColInvertEnd);
        const QString section = table.cell(r, ColInnerOrSection).trimmed();
        if (DitchKindOfCell(table.cell(r, ColMaterial)) != 0) {
            // A ditch: its effective depth after "×"; the 管径 row shows width ×
            // depth.
            const auto depth = ParseDecimal(TextAfterMarker(section, u"×"_s));
            if (!depth || !(*depth > 0))
                throw Error(u"管段“%1”没有有效水深，请先初算！"_s.arg(p.segment));
            p.height = *depth;
            p.sizeText = section;
        } else {
            // Parsed only so that a row without its used diameter throws. An unknown outer
            // diameter leaves the height at 0; a 600 mm outer diameter gives 0.6 m.
            number(ColInnerOrSection); // sized: the diameter used is there
            p.height = PipeOuterDiameterOfRow(table, r, materials).value_or(0) / 1000; // mm → m
            p.sizeText = table.cell(r, ColDiameter).trimmed();
        }
        rows.push_back(std::move(p));
    }
    return rows;
}

ProfileDrawing ProfileOfTable(const NetworkTable &table, const QString &from, const QString &to,
                              const ProfileScale &scale, const MaterialLookup &materials)
{
    return LayoutProfile(ProfilePathOfRows(ProfileRowsOfTable(table, materials), from, to), scale);
}

} // namespace pluvenor
