#include "common/Error.h"
#include "common/IniFile.h"
#include "database/FormulaDatabase.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"

#include <gtest/gtest.h>

#include "support/FixtureDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kUntouched = -12345.25;

struct Row {
    QString name, type, diameters, inner, prefix;
    double n;
};

// The table `pipe` of the fixture database, in stored order.
const Row kTableRows[] = {
    {u"PVC-U排水管"_s, u"塑料管"_s, u"50|75|110|160"_s, u"46|70.4|103.6|152"_s, u"dn"_s, 0.009},
    {u"铸铁管"_s, u"铸铁管"_s, u"100|150|200"_s, u"100|150|200"_s, u"DN"_s, 0.013},
    {u"HDPE"_s, u"塑料管"_s, u"200|300"_s, u"195|294"_s, u"DN"_s, 0.010},
    {u"焊接钢管"_s, u"钢管"_s, u"100|150"_s, u"100|150"_s, u"DN"_s, 0.012},
};

// A formula database with the shipped schema and the rows above, and a user pipe file
// next to it.
class PipeCatalogueTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QStringList rows;
        for (const Row &r : kTableRows)
            rows << u"INSERT INTO pipe (PipeName, PipeType, Diamter, InnerDiamter, Prefix, CrudeRadio) "
                    "VALUES ('%1', '%2', '%3', '%4', '%5', %6)"_s.arg(r.name, r.type, r.diameters, r.inner, r.prefix)
                        .arg(r.n);
        m_db.open(test::makeFixtureDatabase(m_dir, rows));
    }

    QString userFile() const { return m_dir.filePath(UserPipeFileName()); }

    // Writes sections of the user pipe file, as the catalogue editor does.
    void writeUserSection(const QString &name, const QList<QPair<QString, QString>> &keys)
    {
        IniFile ini = IniFile::read(userFile());
        for (const auto &[key, value] : keys)
            ini.writeString(name, key, value);
        ini.save();
    }

    QTemporaryDir m_dir;
    FormulaDatabase m_db;
};

double fullPipeFlow(double D, double slope, double n)
{
    double A, P, R, v = 0, Q = 0;
    EXPECT_TRUE(PipeFlowAtFill(D, 1.0, slope, n, A, P, R, v, Q));
    return Q;
}

struct Sized {
    bool ok;
    double nominal = kUntouched, used = kUntouched, v = kUntouched, Q = kUntouched;
    QString prefix = u"?"_s;
};

Sized minDiameter(const PipeCatalogue &c, const QString &name, bool byInner, double target, double fill = 1.0,
                  double slope = 10)
{
    Sized s{};
    s.ok = c.FindMinPipeDiameter(name, byInner, target, fill, slope, s.nominal, s.used, s.prefix, s.v, s.Q);
    return s;
}

Sized capacityOf(const PipeCatalogue &c, const QString &name, bool byInner, double nominal, double fill = 1.0,
                 double slope = 10)
{
    Sized s{};
    s.ok = c.PipeCapacityOfDiameter(name, byInner, nominal, fill, slope, s.used, s.prefix, s.v, s.Q);
    return s;
}

struct Sloped {
    bool ok;
    double slope = kUntouched, used = kUntouched, v = kUntouched, Q = kUntouched;
    QString prefix = u"?"_s;
};

Sloped minSlope(const PipeCatalogue &c, const QString &name, bool byInner, double nominal, double target)
{
    Sloped s{};
    s.ok = c.FindMinPipeSlope(name, byInner, nominal, target, 1.0, s.slope, s.used, s.prefix, s.v, s.Q);
    return s;
}

} // namespace

TEST_F(PipeCatalogueTest, TableMaterialsWithoutUserFile)
{
    const PipeCatalogue catalogue(m_db, userFile());
    EXPECT_EQ(catalogue.ListPipeMaterials(), (QStringList{u"PVC-U排水管"_s, u"铸铁管"_s, u"HDPE"_s, u"焊接钢管"_s}));

    const TPipeMaterial pvc = catalogue.LoadPipeMaterial(u"PVC-U排水管"_s);
    EXPECT_EQ(pvc.name, u"PVC-U排水管"_s);
    EXPECT_EQ(pvc.diameters, (QStringList{u"50"_s, u"75"_s, u"110"_s, u"160"_s}));
    EXPECT_EQ(pvc.innerDiameters, (QStringList{u"46"_s, u"70.4"_s, u"103.6"_s, u"152"_s}));
    EXPECT_EQ(pvc.prefix, u"dn"_s);
    EXPECT_EQ(pvc.roughness, 0.009);
    EXPECT_EQ(pvc.pipeType, u"塑料管"_s);

    // Neither a section nor a row: everything empty, and the searches fail.
    const TPipeMaterial none = catalogue.LoadPipeMaterial(u"不存在"_s);
    EXPECT_TRUE(none.diameters.isEmpty());
    EXPECT_TRUE(none.innerDiameters.isEmpty());
    EXPECT_TRUE(none.prefix.isEmpty());
    EXPECT_EQ(none.roughness, 0);
    EXPECT_FALSE(minDiameter(catalogue, u"不存在"_s, false, 0.001).ok);
    EXPECT_FALSE(minSlope(catalogue, u"不存在"_s, false, 100, 0.001).ok);
}

TEST_F(PipeCatalogueTest, UserSectionsOverrideAndFollowInReverseOrder)
{
    writeUserSection(u"铸铁管"_s,
                     {{u"Diamter"_s, u"300|400"_s},
                      {u"InnerDiamter"_s, u"300|400"_s},
                      {u"Prefix"_s, u"D"_s},
                      {u"CrudeRadio"_s, u"0.014"_s},
                      {u"PipeType"_s, u"钢管"_s}});
    writeUserSection(u"甲管"_s, {{u"Diamter"_s, u"50"_s}, {u"InnerDiamter"_s, u"48"_s}, {u"CrudeRadio"_s, u"0.01"_s}});
    writeUserSection(u"hdpe"_s, {{u"Diamter"_s, u"90"_s}, {u"InnerDiamter"_s, u"85"_s}, {u"CrudeRadio"_s, u"0.011"_s}});
    writeUserSection(u"乙管"_s, {{u"Diamter"_s, u"63"_s}, {u"InnerDiamter"_s, u"59"_s}, {u"CrudeRadio"_s, u"0.01"_s}});
    const PipeCatalogue catalogue(m_db, userFile());

    // No second entry for the overriding section or the one differing only in case; the
    // user's own materials follow the table, last section first.
    EXPECT_EQ(catalogue.ListPipeMaterials(),
              (QStringList{u"PVC-U排水管"_s, u"铸铁管"_s, u"HDPE"_s, u"焊接钢管"_s, u"乙管"_s, u"甲管"_s}));

    // The section named exactly like the table material replaces all of it.
    const TPipeMaterial iron = catalogue.LoadPipeMaterial(u"铸铁管"_s);
    EXPECT_EQ(iron.diameters, (QStringList{u"300"_s, u"400"_s}));
    EXPECT_EQ(iron.prefix, u"D"_s);
    EXPECT_EQ(iron.roughness, 0.014);
    EXPECT_EQ(iron.pipeType, u"钢管"_s);
    // ... in every sizing: the table's 100 mm is no longer there.
    const Sized sized = minDiameter(catalogue, u"铸铁管"_s, false, 0.001);
    EXPECT_TRUE(sized.ok);
    EXPECT_EQ(sized.nominal, 300);
    EXPECT_EQ(sized.prefix, u"D"_s);
    EXPECT_EQ(sized.Q, fullPipeFlow(300, 10, 0.014));
    EXPECT_FALSE(capacityOf(catalogue, u"铸铁管"_s, false, 100).ok);
    EXPECT_EQ(minSlope(catalogue, u"铸铁管"_s, false, 400, 0.001).used, 400);

    // A section differing only in case is used only under its own spelling.
    EXPECT_EQ(catalogue.LoadPipeMaterial(u"HDPE"_s).diameters, (QStringList{u"200"_s, u"300"_s}));
    EXPECT_EQ(catalogue.LoadPipeMaterial(u"hdpe"_s).diameters, QStringList{u"90"_s});
    EXPECT_EQ(minDiameter(catalogue, u"hdpe"_s, false, 0.001).nominal, 90);
    EXPECT_EQ(minDiameter(catalogue, u"HDPE"_s, false, 0.001).nominal, 200);
}

TEST_F(PipeCatalogueTest, InnerDiameterOption)
{
    writeUserSection(u"PE"_s,
                     {{u"Diamter"_s, u"110|160"_s},
                      {u"InnerDiamter"_s, u"103.6|147.6"_s},
                      {u"Prefix"_s, u"dn"_s},
                      {u"CrudeRadio"_s, u"0.009"_s},
                      {u"PipeType"_s, u"塑料管"_s}});
    const PipeCatalogue catalogue(m_db, userFile());
    // A flow that 110 mm carries and its inner 103.6 mm does not.
    const double target = (fullPipeFlow(103.6, 10, 0.009) + fullPipeFlow(110, 10, 0.009)) / 2;

    const Sized inner = minDiameter(catalogue, u"PE"_s, true, target);
    EXPECT_TRUE(inner.ok);
    EXPECT_EQ(inner.nominal, 160); // reported as dn160 …
    EXPECT_EQ(inner.used, 147.6);  // … calculated with 147.6 mm
    EXPECT_EQ(inner.prefix, u"dn"_s);
    EXPECT_EQ(inner.Q, fullPipeFlow(147.6, 10, 0.009));

    const Sized nominal = minDiameter(catalogue, u"PE"_s, false, target);
    EXPECT_TRUE(nominal.ok);
    EXPECT_EQ(nominal.used, 110); // 110 mm already carries it
    EXPECT_EQ(nominal.Q, fullPipeFlow(110, 10, 0.009));

    const Sized cap = capacityOf(catalogue, u"PE"_s, true, 160, 0.8, 5);
    EXPECT_TRUE(cap.ok);
    EXPECT_EQ(cap.used, 147.6);
    double A, P, R, v = 0, Q = 0;
    ASSERT_TRUE(PipeFlowAtFill(147.6, 0.8, 5, 0.009, A, P, R, v, Q));
    EXPECT_EQ(cap.v, v);
    EXPECT_EQ(cap.Q, Q);
    EXPECT_FALSE(capacityOf(catalogue, u"PE"_s, true, 125).ok); // not in the list
}

TEST_F(PipeCatalogueTest, LargestPipeTooSmall)
{
    const PipeCatalogue catalogue(m_db, userFile());
    const Sized s = minDiameter(catalogue, u"PVC-U排水管"_s, false, 10.0);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.nominal, 160);
    EXPECT_EQ(s.used, 160);
    EXPECT_EQ(s.Q, fullPipeFlow(160, 10, 0.009));
    EXPECT_GT(s.v, 0);
}

TEST_F(PipeCatalogueTest, BrokenUserMaterialsFailWithoutThrowing)
{
    writeUserSection(u"无粗糙系数"_s, {{u"Diamter"_s, u"110|160"_s}, {u"InnerDiamter"_s, u"103.6|147.6"_s}});
    writeUserSection(
        u"坏管径"_s,
        {{u"Diamter"_s, u"110|abc"_s}, {u"InnerDiamter"_s, u"103.6|147.6"_s}, {u"CrudeRadio"_s, u"0.009"_s}});
    writeUserSection(u"缺内径"_s,
                     {{u"Diamter"_s, u"110|160"_s}, {u"InnerDiamter"_s, u"103.6"_s}, {u"CrudeRadio"_s, u"0.009"_s}});
    writeUserSection(u"粗糙系数不是数"_s,
                     {{u"Diamter"_s, u"110"_s}, {u"InnerDiamter"_s, u"103.6"_s}, {u"CrudeRadio"_s, u"n=0.009"_s}});
    const PipeCatalogue catalogue(m_db, userFile());
    EXPECT_EQ(catalogue.LoadPipeMaterial(u"无粗糙系数"_s).roughness, 0);
    EXPECT_EQ(catalogue.LoadPipeMaterial(u"粗糙系数不是数"_s).roughness, 0);

    for (const QString &name : {u"无粗糙系数"_s, u"粗糙系数不是数"_s}) {
        SCOPED_TRACE(name.toStdString());
        // Even a target of 0, which any computed capacity would reach: no capacity at all.
        for (bool byInner : {false, true}) {
            const Sized d = minDiameter(catalogue, name, byInner, 0.0);
            EXPECT_FALSE(d.ok);
            EXPECT_EQ(d.v, kUntouched);
            EXPECT_EQ(d.Q, kUntouched);
            const Sized c = capacityOf(catalogue, name, byInner, 110);
            EXPECT_FALSE(c.ok);
            EXPECT_EQ(c.Q, kUntouched);
            EXPECT_FALSE(minSlope(catalogue, name, byInner, 110, 0.0).ok);
        }
    }

    // A large capacity left in the caller's variable from an earlier sizing is not taken
    // for the capacity of the failing entry.
    double nominal = 0, used = 0, v = 1, Q = 100;
    QString prefix;
    EXPECT_FALSE(catalogue.FindMinPipeDiameter(u"无粗糙系数"_s, false, 0.001, 1.0, 10, nominal, used, prefix, v, Q));
    EXPECT_EQ(Q, 100);

    // Entries that are no numbers fail the search that reaches them.
    EXPECT_TRUE(minDiameter(catalogue, u"坏管径"_s, false, 0.001).ok); // 110 suffices first
    EXPECT_FALSE(minDiameter(catalogue, u"坏管径"_s, false, 1.0).ok);
    EXPECT_FALSE(capacityOf(catalogue, u"坏管径"_s, false, 160).ok);
    EXPECT_FALSE(minSlope(catalogue, u"坏管径"_s, false, 160, 0.001).ok);
    // The second entry has no inner diameter, whatever the option.
    EXPECT_FALSE(minDiameter(catalogue, u"缺内径"_s, false, 1.0).ok);
    EXPECT_TRUE(capacityOf(catalogue, u"缺内径"_s, false, 160).ok);
    EXPECT_FALSE(capacityOf(catalogue, u"缺内径"_s, true, 160).ok);
}

TEST_F(PipeCatalogueTest, DatabaseAndFileErrorsAreFalseResults)
{
    // The user pipe file cannot be read (a folder stands in its place): the table's
    // materials are used and the note comes once.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(UserPipeFileName()));
    PipeCatalogue unreadable(m_db, userFile());
    QStringList notes;
    unreadable.setNoteSink([&](const QString &note) { notes << note; });
    EXPECT_EQ(unreadable.LoadPipeMaterial(u"铸铁管"_s).diameters, (QStringList{u"100"_s, u"150"_s, u"200"_s}));
    EXPECT_EQ(unreadable.ListPipeMaterials().size(), std::size(kTableRows));
    EXPECT_TRUE(minDiameter(unreadable, u"铸铁管"_s, false, 0.001).ok);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QDir::toNativeSeparators(userFile()))) << notes[0].toStdString();
    ASSERT_TRUE(QDir(m_dir.path()).rmdir(UserPipeFileName()));

    const PipeCatalogue catalogue(m_db, userFile());
    ASSERT_TRUE(minDiameter(catalogue, u"铸铁管"_s, false, 0.001).ok);
    m_db.close();
    EXPECT_THROW(catalogue.LoadPipeMaterial(u"铸铁管"_s), Error);
    EXPECT_THROW(catalogue.ListPipeMaterials(), Error);
    EXPECT_FALSE(minDiameter(catalogue, u"铸铁管"_s, false, 0.001).ok);
    EXPECT_FALSE(capacityOf(catalogue, u"铸铁管"_s, false, 100).ok);
    EXPECT_FALSE(minSlope(catalogue, u"铸铁管"_s, false, 100, 0.001).ok);
}

// 100 mm running full at n = 0.013: v = 6.58·√(I/1000) m/s, so 5 m/s is passed at about
// 577 ‰ (Q ≈ 39 L/s) and 10 m/s at about 2309 ‰ (Q ≈ 79 L/s).
TEST_F(PipeCatalogueTest, SlopeSearchVelocityLimits)
{
    for (const char *type : {"塑料管", "铸铁管", "钢管"})
        writeUserSection(QString::fromUtf8(type) + u"100"_s,
                         {{u"Diamter"_s, u"100|150"_s},
                          {u"InnerDiamter"_s, u"100|150"_s},
                          {u"CrudeRadio"_s, u"0.013"_s},
                          {u"PipeType"_s, QString::fromUtf8(type)}});
    const PipeCatalogue catalogue(m_db, userFile());

    struct Case {
        const char *material;
        double targetM3s;
        bool ok;
        double vLimit;
    };
    const Case cases[] = {
        {"塑料管100", 0.030, true, 5},  {"塑料管100", 0.045, false, 5}, // capacity would suffice at about 760 ‰, at 5.7 m/s
        {"铸铁管100", 0.045, true, 10}, {"钢管100", 0.045, true, 10},    {"钢管100", 0.075, true, 10},
        {"钢管100", 0.090, false, 10},  {"铸铁管100", 0.090, false, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.material << " " << c.targetM3s);
        const Sloped s = minSlope(catalogue, QString::fromUtf8(c.material), false, 100, c.targetM3s);
        EXPECT_EQ(s.ok, c.ok);
        EXPECT_EQ(s.used, 100);
        EXPECT_EQ(s.slope, std::trunc(s.slope)); // whole ‰ from 2 up
        EXPECT_GE(s.slope, 2);
        if (c.ok) {
            // The first slope that carries it, within the velocity limit.
            EXPECT_GE(s.Q, c.targetM3s);
            EXPECT_LE(s.v, c.vLimit);
            EXPECT_LT(fullPipeFlow(100, s.slope - 1, 0.013), c.targetM3s);
            EXPECT_EQ(s.Q, fullPipeFlow(100, s.slope, 0.013));
        } else {
            // Stopped at the first slope whose velocity passes the limit.
            EXPECT_GT(s.v, c.vLimit);
            double A, P, R, v = 0, Q = 0;
            ASSERT_TRUE(PipeFlowAtFill(100, 1.0, s.slope - 1, 0.013, A, P, R, v, Q));
            EXPECT_LE(v, c.vLimit);
            EXPECT_LT(Q, c.targetM3s);
        }
    }

    // A nominal diameter not in the list takes the last entry.
    EXPECT_EQ(minSlope(catalogue, u"钢管100"_s, false, 125, 0.001).used, 150);
    // The table material: by inner diameter.
    EXPECT_EQ(minSlope(catalogue, u"PVC-U排水管"_s, true, 110, 0.001).used, 103.6);
}

// The velocity limit follows the material's own metal flag: the table column or the user
// key when they say "1" or "0", else the class (钢管 and 铸铁管 metal, anything else not).
// The same 100 mm pipe at n = 0.013 as above: 45 L/s needs about 760 ‰ and 5.7 m/s, so it
// passes only with the metal limit of 10 m/s.
TEST_F(PipeCatalogueTest, MetalFlagDecidesTheVelocityLimit)
{
    const QString columns
        = u"INSERT INTO pipe (PipeName, PipeType, Metal, Diamter, InnerDiamter, Prefix, CrudeRadio) "_s;
    FormulaDatabase db;
    db.open(
        test::makeFixtureDatabase(m_dir,
                                  {
                                      u"ALTER TABLE pipe ADD COLUMN Metal INTEGER"_s, // as the shipped catalogue does
                                      columns + u"VALUES ('混凝土管', '铸铁管', 0, '100', '100', 'DN', 0.013)"_s,
                                      columns + u"VALUES ('铸铁管', '铸铁管', NULL, '100', '100', 'DN', 0.013)"_s,
                                      columns + u"VALUES ('金属塑料管', '塑料管', 1, '100', '100', 'DN', 0.013)"_s,
                                  },
                                  u"metal.db"_s));

    // User sections as old files (no key) and new ones write them.
    const auto section = [&](const QString &name, const QString &type, const std::optional<QString> &metal) {
        QList<QPair<QString, QString>> keys = {{u"Diamter"_s, u"100"_s},
                                               {u"InnerDiamter"_s, u"100"_s},
                                               {u"CrudeRadio"_s, u"0.013"_s},
                                               {u"PipeType"_s, type}};
        if (metal)
            keys.append({u"Metal"_s, *metal});
        writeUserSection(name, keys);
    };
    section(u"旧钢管"_s, u"钢管"_s, std::nullopt);
    section(u"旧塑料管"_s, u"塑料管"_s, std::nullopt);
    section(u"无类别管"_s, u""_s, std::nullopt);
    section(u"非金属铸铁管"_s, u"铸铁管"_s, u"0"_s);
    section(u"金属塑料管2"_s, u"塑料管"_s, u"1"_s);
    section(u"看不懂的钢管"_s, u"钢管"_s, u"是"_s);
    // A user section of a table material's name overrides its flag as well.
    section(u"混凝土管"_s, u"铸铁管"_s, std::nullopt);
    const PipeCatalogue catalogue(db, userFile());

    const struct {
        const char *material;
        bool metal;
    } cases[] = {
        {"铸铁管", true},     // column NULL: the class
        {"金属塑料管", true}, // column 1 over the class 塑料管
        {"旧钢管", true},        {"旧塑料管", false},   {"无类别管", false},
        {"非金属铸铁管", false}, {"金属塑料管2", true}, {"看不懂的钢管", true}, // a value that says nothing: the class
        {"混凝土管", true}, // the user section without the key: its class
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.material);
        SCOPED_TRACE(c.material);
        const TPipeMaterial m = catalogue.LoadPipeMaterial(name);
        EXPECT_EQ(m.metal, c.metal);
        EXPECT_EQ(MaxVelocity(m), c.metal ? 10 : 5);
        const Sloped s = minSlope(catalogue, name, false, 100, 0.045);
        EXPECT_EQ(s.ok, c.metal);
        EXPECT_GT(s.v, 5);
    }

    // The column 0 of the table row is read when no user section overrides it.
    const PipeCatalogue tableOnly(db, m_dir.filePath(u"没有.ini"_s));
    EXPECT_FALSE(tableOnly.LoadPipeMaterial(u"混凝土管"_s).metal);
    EXPECT_FALSE(minSlope(tableOnly, u"混凝土管"_s, false, 100, 0.045).ok);
    EXPECT_TRUE(minSlope(tableOnly, u"混凝土管"_s, false, 100, 0.030).ok);
}

// Only an unrealistic roughness lets 10 000 steps pass without reaching the flow or the
// velocity limit: the search then ends true at 10 002 ‰ with the last capacity.
TEST_F(PipeCatalogueTest, SlopeSearchGivesUpAfterTenThousandSteps)
{
    writeUserSection(u"粗"_s,
                     {{u"Diamter"_s, u"100"_s},
                      {u"InnerDiamter"_s, u"100"_s},
                      {u"CrudeRadio"_s, u"1000"_s},
                      {u"PipeType"_s, u"钢管"_s}});
    const PipeCatalogue catalogue(m_db, userFile());
    const Sloped s = minSlope(catalogue, u"粗"_s, false, 100, 1.0);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.slope, 10002);
    EXPECT_EQ(s.Q, fullPipeFlow(100, 10001, 1000));
    EXPECT_LT(s.Q, 1.0);
}

// The outer diameter of each size, where GB 50014 measures the cover to. The column Wall of
// the table and the key Wall of a user section hold the walls; data without them read as
// before. Expected values by hand from the standards' outside × wall tables:
//   dn series (GB/T 19472.1 DN/OD, GB/T 5836.1): the nominal size, whatever the bore;
//   GB/T 11836 reinforced concrete DN500, wall 50: 500 + 2 × 50 = 600;
//   GB/T 12772 cast iron DN100: 103 + 2 × 3.5 = 110 (its outside diameter);
//   HDPE DN/ID DN300, bore 294, no wall given: not below its DN, 300;
//   a material in inches (in12, bore 304.8), no wall: its bore 304.8.
TEST_F(PipeCatalogueTest, OuterDiameterOfEachSize)
{
    const QString columns
        = u"INSERT INTO pipe (PipeName, PipeType, Metal, Diamter, InnerDiamter, Prefix, CrudeRadio, Wall) "_s;
    FormulaDatabase db;
    db.open(test::makeFixtureDatabase(
        m_dir,
        {
            u"ALTER TABLE pipe ADD COLUMN Metal INTEGER"_s,
            u"ALTER TABLE pipe ADD COLUMN Wall TEXT"_s,
            columns + u"VALUES ('HDPE外径', '塑料管', 0, '400|500', '335|418', 'dn', 0.010, NULL)"_s,
            columns + u"VALUES ('钢筋混凝土管', '铸铁管', 0, '400|500', '400|500', 'DN', 0.013, '40|50')"_s,
            columns + u"VALUES ('铸铁排水管', '铸铁管', 1, '75|100', '76|103', 'DN', 0.013, '3.5|3.5')"_s,
            columns + u"VALUES ('HDPE内径', '塑料管', 0, '300|400', '294|392', 'DN', 0.010, NULL)"_s,
            // A wall where the standard gives one only: the second size has none.
            columns + u"VALUES ('半有壁厚', '铸铁管', 0, '300|400', '300|400', 'DN', 0.013, '30|')"_s,
        },
        u"walls.db"_s));
    writeUserSection(u"英寸管"_s,
                     {{u"Diamter"_s, u"10|12"_s},
                      {u"InnerDiamter"_s, u"254|304.8"_s},
                      {u"Prefix"_s, u"in"_s},
                      {u"CrudeRadio"_s, u"0.013"_s}});
    writeUserSection(u"用户壁厚"_s,
                     {{u"Diamter"_s, u"300"_s},
                      {u"InnerDiamter"_s, u"300"_s},
                      {u"Prefix"_s, u"DN"_s},
                      {u"CrudeRadio"_s, u"0.013"_s},
                      {u"wall"_s, u"35"_s}}); // keys in any letter case, as Windows reads them
    const PipeCatalogue catalogue(db, userFile());

    const struct {
        const char *material;
        double nominal;
        std::optional<double> outer;
    } cases[] = {
        {"HDPE外径", 500, 500}, {"HDPE外径", 400, 400},    {"钢筋混凝土管", 500, 600}, {"铸铁排水管", 100, 110},
        {"HDPE内径", 300, 300}, {"半有壁厚", 300, 360},    {"半有壁厚", 400, 400},     {"英寸管", 12, 304.8},
        {"用户壁厚", 300, 370}, {"钢筋混凝土管", 600, {}}, // a size the material does not list
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + std::to_string(c.nominal));
        const TPipeMaterial m = catalogue.LoadPipeMaterial(QString::fromUtf8(c.material));
        const auto outer = OuterDiameter(m, SizeIndex(m, c.nominal));
        ASSERT_EQ(outer.has_value(), c.outer.has_value());
        if (outer) {
            EXPECT_NEAR(*outer, *c.outer, 1e-9);
        }
    }
    EXPECT_TRUE(SizesInMillimetres(catalogue.LoadPipeMaterial(u"HDPE外径"_s)));
    EXPECT_FALSE(SizesInMillimetres(catalogue.LoadPipeMaterial(u"英寸管"_s)));
    for (const auto &[prefix, millimetres] : {std::pair{u""_s, true},
                                              {u"DN."_s, true},
                                              {u"Φ"_s, true},
                                              {u"De "_s, true},
                                              {u"in"_s, false},
                                              {u"英寸"_s, false}}) {
        TPipeMaterial m;
        m.prefix = prefix;
        EXPECT_EQ(SizesInMillimetres(m), millimetres) << prefix.toStdString();
    }

    // A database of the schema's seven columns (no Wall) reads as before: no walls, the
    // outside of a DN size its DN.
    const PipeCatalogue plain(m_db, m_dir.filePath(u"没有.ini"_s));
    for (const Row &r : kTableRows) {
        const TPipeMaterial m = plain.LoadPipeMaterial(r.name);
        EXPECT_TRUE(m.walls.isEmpty()) << r.name.toStdString();
    }
}
