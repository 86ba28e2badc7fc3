/*
 * Works out how the segments of a line connect and in what order they can be calculated. A table
 * that names no manholes is a chain in row order; otherwise manhole ids link each row's end to the
 * row leaving that manhole. Naming errors, split outflows and rings are refused with a message.
 * The resulting order, the downstream links and the incoming lists then drive the checks on given
 * inverts and the choice of a flow path.
 */
#include "network/NetworkTopology.h"

#include "common/NumberText.h"

#include <QHash>
#include <queue>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
QString segmentName(const NetworkTable &t, int row)
{
    // Quoted so that the messages show the id as typed, for example "Y5-Y2".
    return u'"' + t.cell(row, ColSegment).trimmed() + u'"';
}

NetworkTopology refused(const QString &message)
{
    NetworkTopology topology;
    // A refused topology still counts as named, because every refusal arises only from manhole
    // ids.
    topology.named = true;
    topology.error = u"出错："_s + message;
    return topology;
}
} // namespace

bool IsChainTable(const NetworkTable &table)
{
    for (int r = 1; r <= table.rowCount(); ++r)
        if (!table.cell(r, ColStartManhole).isEmpty() || !table.cell(r, ColEndManhole).isEmpty())
            return false;
    return true;
}

NetworkTopology NetworkTopologyOf(const NetworkTable &table)
{
    const int n = table.rowCount();
    NetworkTopology topology;
    // Both vectors are indexed by row−1; a downstream of 0 means the row is an outlet.
    topology.incoming.assign(size_t(n), {});
    topology.downstream.assign(size_t(n), 0);
    if (IsChainTable(table)) {
        // For a chain of three rows: order 1,2,3; incoming of row 2 is {1} and of row 3 is {2};
        // downstream is 2, 3, 0.
        for (int r = 1; r <= n; ++r) {
            topology.order.push_back(r);
            if (r > 1)
                topology.incoming[size_t(r - 1)].push_back(r - 1);
            if (r < n)
                topology.downstream[size_t(r - 1)] = r + 1;
        }
        return topology;
    }
    topology.named = true;

    // Every row names both of its manholes.
    QHash<QString, int> leaving; // manhole → the row that leaves it
    leaving.reserve(n);
    for (int r = 1; r <= n; ++r) {
        const QString from = table.cell(r, ColStartManhole).trimmed(), to = table.cell(r, ColEndManhole).trimmed();
        for (const auto &[id, heading] : {std::pair{from, ColStartManhole}, std::pair{to, ColEndManhole}}) {
            if (id.isEmpty())
                return refused(
                    u"管段%1没有填写%2；管线中有一个管段填写井号时，每个管段都要填写起点井号和终点井号。"_s.arg(
                        segmentName(table, r), NetworkHeadings()[heading]));
            if (!IsManholeId(id))
                return refused(u"管段%1的%2“%3”不能含有空格、逗号或引号。"_s.arg(segmentName(table, r),
                                                                                 NetworkHeadings()[heading], id));
        }
        if (from == to)
            return refused(u"管段%1的起点井号与终点井号都是“%2”。"_s.arg(segmentName(table, r), from));
        // A manhole may receive several segments but may have only one leaving it, so each segment
        // has at most one downstream row.
        const auto it = leaving.constFind(from);
        if (it != leaving.constEnd())
            return refused(u"检查井“%1”有两个管段流出（管段%2和管段%3），一个检查井只能有一个出水管段。"_s.arg(
                from, segmentName(table, *it), segmentName(table, r)));
        leaving.insert(from, r);
    }
    for (int r = 1; r <= n; ++r) {
        // An end manhole that no row leaves yields 0, which makes this row an outlet.
        const int down = leaving.value(table.cell(r, ColEndManhole).trimmed(), 0);
        topology.downstream[size_t(r - 1)] = down;
        if (down != 0)
            topology.incoming[size_t(down - 1)].push_back(r);
    }

    // Kahn's order; of the segments ready, the first in row order goes first, so a table
    // entered from upstream down is calculated in its own order.
    std::vector<int> waiting(static_cast<size_t>(n));
    // A min-heap keeps the lowest ready row first. For example, with rows 1 A→C, 2 B→C and 3 C→D,
    // rows 1 and 2 are ready; row 3 becomes ready only after both are taken, giving 1,2,3.
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (int r = 1; r <= n; ++r) {
        waiting[size_t(r - 1)] = int(topology.incoming[size_t(r - 1)].size());
        if (waiting[size_t(r - 1)] == 0)
            ready.push(r);
    }
    topology.order.reserve(size_t(n));
    while (!ready.empty()) {
        const int r = ready.top();
        ready.pop();
        topology.order.push_back(r);
        if (const int down = topology.downstream[size_t(r - 1)]; down != 0 && --waiting[size_t(down - 1)] == 0)
            ready.push(down);
    }
    // Rows on a ring never reach zero waiting, so they are missing from the order.
    if (int(topology.order.size()) < n) {
        // The rows left over lie on a ring or below one: name a manhole of the ring.
        int r = 1;
        // This finds the lowest row that was never ordered.
        while (waiting[size_t(r - 1)] == 0)
            ++r;
        std::vector<bool> seen(static_cast<size_t>(n), false);
        // Every row left over is on a ring (a manhole has one leaving segment, so nothing
        // leaves a ring); the walk comes back to a row it has seen.
        while (r != 0 && !seen[size_t(r - 1)]) {
            seen[size_t(r - 1)] = true;
            if (topology.downstream[size_t(r - 1)] == 0)
                break;
            r = topology.downstream[size_t(r - 1)];
        }
        // The loop stops at the first row seen twice, which lies on the ring, so its end manhole
        // is a manhole of the ring.
        return refused(u"管段%1经检查井“%2”流回上游，管网不能成环。"_s.arg(segmentName(table, r),
                                                                           table.cell(r, ColEndManhole).trimmed()));
    }
    return topology;
}

QString GivenInvertOffSourceError(const NetworkTable &table, const NetworkTopology &topology)
{
    // A topology carrying an error returns an empty text here rather than being checked for given
    // inverts.
    if (!topology.error.isEmpty())
        return QString();
    // The size bound keeps the incoming lookup inside a topology that holds fewer rows than the
    // table.
    for (int r = 1; r <= table.rowCount() && size_t(r) <= topology.incoming.size(); ++r)
        if (!table.cell(r, ColGivenInvertStart).trimmed().isEmpty() && !topology.isSource(r))
            return u"出错：管段%1有上游管段流入，不是起端管段，起点管内底标高由上游管段确定，请删去它的“%2”。"_s.arg(
                segmentName(table, r), NetworkHeadings()[ColGivenInvertStart]);
    return QString();
}

std::vector<int> NetworkPathFrom(const NetworkTable &table, const NetworkTopology &topology, int fromRow)
{
    if (!topology.error.isEmpty() || topology.order.empty())
        return {};
    const int n = int(topology.order.size());
    // A row outside 1…n asks for the longest path. For example, with row 1 (40 m) and row 2 (80 m)
    // both flowing into row 3 (60 m), the distances below are 100, 140 and 60, so row 2 is chosen.
    if (fromRow < 1 || fromRow > n) {
        // Longest flow length from each row to its outlet, from the outlets up.
        std::vector<double> below(static_cast<size_t>(n), 0);
        // Reverse order visits each row after the row below it, so below[down] is already summed.
        // A length that does not parse counts as 0.
        for (auto it = topology.order.rbegin(); it != topology.order.rend(); ++it) {
            const int r = *it;
            const int down = topology.downstream[size_t(r - 1)];
            below[size_t(r - 1)]
                = ParseDecimal(table.cell(r, ColLength)).value_or(0) + (down != 0 ? below[size_t(down - 1)] : 0);
        }
        fromRow = 0;
        for (int r = 1; r <= n; ++r)
            if (topology.isSource(r) && (fromRow == 0 || below[size_t(r - 1)] > below[size_t(fromRow - 1)]))
                fromRow = r;
    }
    std::vector<int> path;
    // The path follows the downstream links until it reaches an outlet.
    for (int r = fromRow; r != 0; r = topology.downstream[size_t(r - 1)])
        path.push_back(r);
    return path;
}

} // namespace pluvenor
