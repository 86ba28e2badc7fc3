#pragma once

namespace pluvenor {

class NetworkTable;

// The totals under the grid of a line as its cells stand, without calculating: 管(沟)总长度,
// the sum of the segments' lengths (m, 2 decimals), and 区域总面积, the sum of their own
// areas (ha, 4 decimals) — what reaches the outlets, in a chain as in a branched line. A
// calculation comes to the same figures; a loaded line shows them at once. A cell that holds
// no valid length or area counts 0 (the calculation names it).
void SetNetworkTotals(NetworkTable &table);

} // namespace pluvenor
