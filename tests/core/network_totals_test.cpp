// The totals under the grid of a line as it stands (after a load, before 初算).
#include "network/NetworkTable.h"
#include "network/NetworkTotals.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

NetworkTable::Row segment(const QString &id, const QString &length, const QString &area, const QString &from = {},
                          const QString &to = {})
{
    NetworkTable::Row row;
    row[ColSegment] = id;
    row[ColLength] = length;
    row[ColArea] = area;
    row[ColStartManhole] = from;
    row[ColEndManhole] = to;
    return row;
}

TEST(NetworkTotals, LengthsAndOwnAreasOfTheLineAsItStands)
{
    struct Case {
        const char *what;
        std::vector<NetworkTable::Row> rows;
        QString length, area;
    };
    const Case cases[] = {
        // 40.00 + 52.50 + 35.25 = 127.75 m; 0.1250 + 0.2000 + 0.0833 = 0.4083 ha.
        {"chain",
         {segment(u"1-2"_s, u"40.00"_s, u"0.1250"_s), segment(u"2-3"_s, u"52.50"_s, u"0.2000"_s),
          segment(u"3-4"_s, u"35.25"_s, u"0.0833"_s)},
         u"127.75"_s,
         u"0.4083"_s},
        // Two sources into Y3, then to the outlet Y4: every area reaches the outlet once,
        // 0.1000 + 0.1500 + 0.2000 = 0.4500 ha; 40 + 30 + 50 = 120 m.
        {"branched",
         {segment(u"Y1-Y3"_s, u"40.00"_s, u"0.1000"_s, u"Y1"_s, u"Y3"_s),
          segment(u"Y2-Y3"_s, u"30.00"_s, u"0.1500"_s, u"Y2"_s, u"Y3"_s),
          segment(u"Y3-Y4"_s, u"50.00"_s, u"0.2000"_s, u"Y3"_s, u"Y4"_s)},
         u"120.00"_s,
         u"0.4500"_s},
        // A cell without a valid number counts nothing: 25.5 m, 0.3 ha.
        {"bad cells",
         {segment(u"1-2"_s, u"x"_s, u"0.3000"_s), segment(u"2-3"_s, u"25.50"_s, u"-1"_s)},
         u"25.50"_s,
         u"0.3000"_s},
        {"blank line", {NetworkTable::Row()}, u"0.00"_s, u"0.0000"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NetworkTable t;
        t.totalLength = u"999.00"_s; // a line before
        t.totalArea = u"9.0000"_s;
        t.setRows(c.rows);
        SetNetworkTotals(t);
        EXPECT_EQ(t.totalLength, c.length);
        EXPECT_EQ(t.totalArea, c.area);
    }
}

} // namespace
