/*
 * Adds up each row's length and area cells, each parsed and checked first, and stores the sums in
 * the table's two total strings with 2 and 4 decimals.
 */
#include "NetworkTotals.h"

#include "NetworkTable.h"
#include "common/NumberText.h"

namespace pluvenor {

void SetNetworkTotals(NetworkTable &table)
{
    double length = 0, area = 0;
    const auto value = [&](int row, int column, int decimals) {
        const auto v = ParseDecimal(table.cell(row, column));
        return v && IsNetworkInputValue(*v, decimals, true) ? *v : 0.0;
    };
    // Rows are 1-based, as table.cell takes them.
    for (int r = 1; r <= table.rowCount(); ++r) {
        length += value(r, ColLength, 2);
        area += value(r, ColArea, 4);
    }
    table.totalLength = FormatFixed(length, 2);
    table.totalArea = FormatFixed(area, 4);
}

} // namespace pluvenor
