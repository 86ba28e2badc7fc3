/*
 * Reads the rows as a downstream graph of manholes, each with at most one leaving row, and picks
 * the path to draw. ProfilePathOfRows numbers ids through manholeOf and visits manholes sources
 * first to find each one's longest upstream length and its arriving row. It then walks down from
 * `from` or back from the chosen end, and lays stations along the chosen rows.
 */
#include "profile/ProfileRoute.h"

#include "common/Error.h"
#include "common/NumberText.h"
#include "engine/InputRules.h"

#include <QHash>
#include <QSet>
#include <deque>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

struct Graph {
    QHash<QString, int> index;    // manhole id → number
    QStringList ids;              // in the order of first mention
    std::vector<int> down;        // the row leaving each manhole, −1 at an outlet
    std::vector<int> upstreamEnd; // rows ending at each manhole, counted
};

// Returns the id's number. A new id gets the next number, and ids, down and upstreamEnd all grow
// together so their lengths stay equal.
int manholeOf(Graph &g, const QString &id)
{
    const auto it = g.index.constFind(id);
    if (it != g.index.constEnd())
        return *it;
    const int n = int(g.ids.size());
    g.index.insert(id, n);
    g.ids << id;
    g.down.push_back(-1);
    g.upstreamEnd.push_back(0);
    return n;
}

QString unknownManhole(const QString &id)
{
    return u"管线中没有检查井“%1”"_s.arg(id);
}

} // namespace

// Each id is listed once, at its first mention, with the start before the end within a row.
QStringList ProfileManholeIds(const std::vector<ProfileRow> &rows)
{
    QStringList ids;
    QSet<QString> seen;
    for (const ProfileRow &r : rows)
        for (const QString &id : {r.startManhole, r.endManhole})
            if (!seen.contains(id)) {
                seen.insert(id);
                ids << id;
            }
    return ids;
}

double ProfileScaleOfText(const QString &text, const QString &caption)
{
    // A number box as the main window's: digits and the point only, no sign, no exponent.
    const QString t = text.trimmed();
    const auto v = IsNumberBoxText(t) ? ParseDecimal(t) : std::nullopt;
    if (!v || !(*v >= 1 && *v <= 100000))
        throw Error(u"[%1]数值有误，请检查！"_s.arg(caption));
    return *v;
}

QString ProfileScaleCaptionH()
{
    return u"横向比例"_s;
}

QString ProfileScaleCaptionV()
{
    return u"纵向比例"_s;
}

ProfilePath ProfilePathOfRows(const std::vector<ProfileRow> &rows, const QString &from, const QString &to)
{
    if (rows.empty())
        throw Error(u"管线中没有管段，无法绘制纵断面图"_s);
    Graph g;
    std::vector<std::pair<int, int>> ends(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const int a = manholeOf(g, rows[r].startManhole), b = manholeOf(g, rows[r].endManhole);
        // A second leaving row at one manhole is an error, because the downstream walk needs a
        // single successor per manhole.
        if (g.down[a] >= 0)
            throw Error(u"检查井“%1”有不止一个流出的管段"_s.arg(rows[r].startManhole));
        g.down[a] = int(r);
        ++g.upstreamEnd[b];
        ends[r] = {a, b};
    }
    const int n = int(g.ids.size());
    // Longest length from a source to each manhole, in flow order (sources first).
    std::vector<double> longest(n, 0);
    std::vector<int> via(n, -1); // the row arriving along that length
    // A manhole becomes ready once every row ending at it has been relaxed, so longest[m] is final
    // when m leaves the queue. With A→B 30, C→B 50 and B→D 20, longest[B] is 50 via C→B, and
    // longest[D] is 70.
    std::vector<int> waiting = g.upstreamEnd;
    std::deque<int> ready;
    for (int m = 0; m < n; ++m)
        if (waiting[m] == 0)
            ready.push_back(m);
    int done = 0;
    while (!ready.empty()) {
        const int m = ready.front();
        ready.pop_front();
        ++done;
        const int r = g.down[m];
        if (r < 0)
            continue;
        const int e = ends[r].second;
        const double length = longest[m] + rows[r].length;
        // The first arriving row is taken even at length 0; on a tie, the row relaxed first stays.
        if (via[e] < 0 || length > longest[e]) {
            longest[e] = length;
            via[e] = r;
        }
        if (--waiting[e] == 0)
            ready.push_back(e);
    }
    // Manholes on a cycle never reach zero waiting rows, so fewer than n get processed.
    if (done < n)
        throw Error(u"管线的检查井连成了环，无法绘制纵断面图"_s);

    auto find = [&](const QString &id) {
        const auto it = g.index.constFind(id);
        if (it == g.index.constEnd())
            throw Error(unknownManhole(id));
        return *it;
    };
    std::vector<int> path; // rows in flow order
    if (!from.isEmpty()) {
        const int target = to.isEmpty() ? -1 : find(to);
        int m = find(from);
        // Without `to` the target is −1, so the walk runs down to the outlet.
        while (m != target && g.down[m] >= 0) {
            path.push_back(g.down[m]);
            m = ends[g.down[m]].second;
        }
        if (target >= 0 && m != target)
            throw Error(u"检查井“%1”不在检查井“%2”的下游"_s.arg(to, from));
    } else {
        int m = -1;
        if (!to.isEmpty()) {
            m = find(to);
        } else {
            // Picks the outlet with the greatest longest length; a tie keeps the lowest-numbered
            // outlet.
            for (int k = 0; k < n; ++k)
                if (g.down[k] < 0 && (m < 0 || longest[k] > longest[m]))
                    m = k;
        }
        while (via[m] >= 0) {
            path.push_back(via[m]);
            m = ends[via[m]].first;
        }
        std::reverse(path.begin(), path.end());
    }
    // Empty when `from` equals `to`, when `from` is an outlet, or when the chosen end is a source
    // with no arriving row.
    if (path.empty())
        throw Error(u"纵断面图至少需要一个管段和它两端的检查井"_s);

    ProfilePath p;
    double station = 0;
    for (size_t k = 0; k < path.size(); ++k) {
        const ProfileRow &r = rows[path[k]];
        // Each later row gives the previous end manhole its outgoing invert, so a middle manhole
        // carries both inverts.
        if (k == 0)
            p.manholes.push_back({r.startManhole, station, r.groundStart, std::nullopt, r.invertStart});
        else
            p.manholes.back().invertOut = r.invertStart;
        station += r.length;
        p.manholes.push_back({r.endManhole, station, r.groundEnd, r.invertEnd, std::nullopt});
        p.segments.push_back({r.length, r.height, r.slopePermille, r.invertStart, r.invertEnd, r.sizeText});
    }
    return p;
}

} // namespace pluvenor
