#pragma once
#include "network/NetworkTable.h"

#include <QString>
#include <vector>

namespace pluvenor {

// How the segments of the sewer line join. Without manhole ids the rows form one chain in
// row order (row r flows into row r + 1), as lines always did. With them the segments form
// one or more trees: a segment flows into the one that leaves its end manhole, and a
// segment whose end manhole nothing leaves is an outlet.
struct NetworkTopology {
    bool named = false; // the rows name their manholes
    // Data rows (1-based) in calculation order: every segment after all that flow into it,
    // and otherwise in the user's row order.
    std::vector<int> order;
    // Per data row (index row − 1): the rows ending at its start manhole, in row order, and
    // the row it flows into (0 for an outlet).
    std::vector<std::vector<int>> incoming;
    std::vector<int> downstream;
    // Empty when the rows form a chain or trees; otherwise "出错：…" naming the manhole or
    // the segment at fault (the other members are then empty).
    QString error;

    bool isSource(int row) const { return incoming[size_t(row - 1)].empty(); }
    bool isOutlet(int row) const { return downstream[size_t(row - 1)] == 0; }
};

// The topology of the table's rows. When any row names a manhole, every row must name both
// (valid ids, start and end differing); at most one segment may leave a manhole, and no
// segment may come back to a manhole upstream of it.
NetworkTopology NetworkTopologyOf(const NetworkTable &table);

// A row that gives a start invert (给定起点管内底标高m) but is no source: the invert of a
// segment others flow into follows from theirs. Empty when there is none; else "出错：…"
// naming the first such row.
QString GivenInvertOffSourceError(const NetworkTable &table, const NetworkTopology &topology);

// Every row leaves both manhole ids empty: the line is a chain as before.
bool IsChainTable(const NetworkTable &table);

// The rows of one path from a source down to its outlet: the source row first. The path of
// the longest flow (the largest sum of lengths; the first in row order of equal ones) when
// fromRow is 0.
std::vector<int> NetworkPathFrom(const NetworkTable &table, const NetworkTopology &topology, int fromRow = 0);

} // namespace pluvenor
