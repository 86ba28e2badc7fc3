// The diameter search over a material's list when some entries cannot be computed.
#include "hydraulics/PipeCatalogue.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

TPipeMaterial material(const QString &diameters)
{
    TPipeMaterial m;
    m.name = u"自定义"_s;
    m.diameters = diameters.split(u'|');
    m.innerDiameters = m.diameters;
    m.prefix = u"DN"_s;
    m.roughness = 0.013;
    return m;
}

double capacityOf(double D)
{
    double used = 0, v = 0, Q = 0;
    QString prefix;
    EXPECT_TRUE(PipeCapacityOfDiameter(material(u"100|150"_s), true, D, 1.0, 10, used, prefix, v, Q));
    return Q;
}

} // namespace

// An entry that cannot be read or computed (diameter 0, a word) is skipped and the search
// goes on; its capacity is never compared.
TEST(FindMinPipeDiameter, SkipsEntriesItCannotCompute)
{
    const double q100 = capacityOf(100), q150 = capacityOf(150);
    ASSERT_GT(q150, q100);
    const double small = q100 / 2, between = (q100 + q150) / 2;
    const struct {
        QString list;
        double target;
        bool found;
        double nominal, Q;
    } cases[] = {
        {u"0|100|150"_s, small, true, 100, q100},   {u"0|100|150"_s, between, true, 150, q150},
        {u"100|0|150"_s, between, true, 150, q150}, {u"abc|100"_s, small, true, 100, q100},
        {u"100|0"_s, between, false, 100, q100}, // the last computed entry stays in the outputs
        {u"0|0"_s, small, false, -1, -1},
    };
    for (const auto &c : cases) {
        double nominal = -1, used = -1, v = -1, Q = -1;
        QString prefix;
        EXPECT_EQ(FindMinPipeDiameter(material(c.list), true, c.target, 1.0, 10, nominal, used, prefix, v, Q), c.found)
            << c.list.toStdString();
        EXPECT_EQ(nominal, c.nominal) << c.list.toStdString();
        EXPECT_DOUBLE_EQ(Q, c.Q) << c.list.toStdString();
        if (c.found) {
            EXPECT_EQ(used, c.nominal);
        }
    }
}
