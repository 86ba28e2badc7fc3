// Every row of the shipped formula database, evaluated the way the program evaluates it and
// compared with the published formula computed in plain C++ from
// tests/data/shipped-formulas-reference.csv. Both the SQL sources and the reference come
// from tools/make_formula_sql.py; the reference holds the published coefficients only, so a
// formula text that the program reads differently from the publication shows up here.
#include "common/Error.h"
#include "database/FormulaDatabase.h"
#include "formula/FormulaChoice.h"
#include "formula/TFormula.h"
#include "formula/TFormulaObject.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;

// Readable failure messages: QString lives in the global namespace, so GoogleTest finds this
// (inline: NetworkTestSupport.h, in the same program, has the same one).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr double kRelativeTolerance = 1e-9;

// ---- the published formulas -----------------------------------------------------------

struct Bound {
    std::optional<double> value;
    bool open = false;
};

struct Reference {
    QString id, province, city, form, unit, origin;
    QHash<QString, QString> field;
    Bound pMin, pMax, tMin, tMax;

    double num(const QString &name) const { return field.value(name).toDouble(); }
    bool has(const QString &name) const { return !field.value(name).isEmpty(); }
};

Bound ReadBound(const QHash<QString, QString> &f, const QString &name)
{
    Bound b;
    if (!f.value(name).isEmpty())
        b.value = f.value(name).toDouble();
    b.open = f.value(name + u"_open"_s) == u"1"_s;
    return b;
}

QList<Reference> ReadReference()
{
    QFile file(QStringLiteral(PLUVENOR_TEST_DATA "/shipped-formulas-reference.csv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Error(u"cannot read the reference table"_s);
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    const QStringList header = in.readLine().split(u',');
    QList<Reference> rows;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(u',');
        if (cells.size() != header.size())
            throw Error(u"reference line with a wrong number of cells: "_s + line);
        Reference r;
        for (int i = 0; i < header.size(); ++i)
            r.field.insert(header[i], cells[i]);
        r.id = r.field[u"id"_s];
        r.province = r.field[u"province"_s];
        r.city = r.field[u"city"_s];
        r.form = r.field[u"form"_s];
        r.unit = r.field[u"unit"_s];
        r.origin = r.field[u"origin"_s];
        r.pMin = ReadBound(r.field, u"P_min"_s);
        r.pMax = ReadBound(r.field, u"P_max"_s);
        r.tMin = ReadBound(r.field, u"t_min"_s);
        r.tMax = ReadBound(r.field, u"t_max"_s);
        rows.append(r);
    }
    return rows;
}

// The program writes an evaluated coefficient in the pattern "###0.#####": five decimals,
// half away from zero, taken from the value's 15-significant-digit decimal form.
double RoundLikeCoefficientText(double x)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    const double y = std::strtod(buf, nullptr);
    return std::round(y * 1e5) / 1e5;
}

// The published formula at (P, t), in its own unit (q in L/(s·ha) or i in mm/min).
double PublishedValue(const Reference &r, double P, double t)
{
    if (r.form == u"P-formula"_s) {
        double b = r.num(u"b"_s);
        if (r.has(u"b_pow"_s)) // b := b·P^k, evaluated as a coefficient
            b = RoundLikeCoefficientText(b * std::pow(P, r.num(u"b_pow"_s)));
        return r.num(u"A"_s) * (1 + r.num(u"C"_s) * std::log10(P)) / std::pow(t + b, r.num(u"n"_s));
    }
    if (r.form == u"fixed-P"_s)
        return r.num(u"A"_s) / std::pow(t + r.num(u"b"_s), r.num(u"n"_s));
    if (r.form == u"interval"_s) {
        auto coefficient = [&](const QString &name) {
            return r.num(name + u"_p1"_s) + r.num(name + u"_p2"_s) * std::log(P - r.num(name + u"_p3"_s));
        };
        const double a = RoundLikeCoefficientText(167 * coefficient(u"A"_s));
        const double b = RoundLikeCoefficientText(coefficient(u"b"_s));
        const double n = RoundLikeCoefficientText(coefficient(u"n"_s));
        return a / std::pow(t + b, n);
    }
    if (r.form == u"PE"_s) { // Haikou: P is replaced by PE = 1/(ln P − ln(P − 1))
        const double pe = 1 / (std::log(P) - std::log(P - 1));
        return r.num(u"A"_s) * (1 + r.num(u"C"_s) * std::log10(pe)) / std::pow(t + r.num(u"b"_s), r.num(u"n"_s));
    }
    throw Error(u"unknown reference form "_s + r.form);
}

bool Within(const Bound &lo, const Bound &hi, double x, double defaultLo, double defaultHi)
{
    const double l = lo.value.value_or(defaultLo);
    const double h = hi.value.value_or(defaultHi);
    return (lo.open ? x > l : x >= l) && (hi.open ? x < h : x <= h);
}

// The points at which a formula is checked: the usual P and t inside its published range
// (P 1…100 and t 5…180 where the publication gives no range); a per-P formula at its P.
QList<std::pair<double, double>> TestPoints(const Reference &r)
{
    QList<double> ps;
    if (r.has(u"P_fixed"_s)) {
        ps = {r.num(u"P_fixed"_s)};
    } else {
        for (double P : {1.0, 2.0, 3.0, 5.0, 10.0, 20.0, 50.0, 100.0})
            if (Within(r.pMin, r.pMax, P, 1, 100))
                ps.append(P);
    }
    QList<std::pair<double, double>> points;
    for (double P : ps)
        for (double t : {5.0, 10.0, 30.0, 60.0, 120.0, 180.0, 360.0, 1440.0})
            if (Within(r.tMin, r.tMax, t, 5, 180))
                points.append({P, t});
    return points;
}

// ---- the shipped database -------------------------------------------------------------

struct City {
    QString province, city;
    QList<StormRow> formulas; // by prior
    std::optional<AutoCityRow> autoRow;
};

bool MentionsPOrT(const QString &text)
{
    return text.contains(u'P', Qt::CaseInsensitive) || text.contains(u'T', Qt::CaseInsensitive);
}

TFormulaObject RecordOf(const StormRow &row)
{
    TFormulaObject f;
    f.id = row.id;
    f.Formula_Type = row.type;
    f.a1 = row.a1;
    f.c = row.c;
    f.a1c = row.a1c;
    f.b = row.b;
    f.n = row.n;
    f.A_Area = row.area;
    f.A_source = row.source;
    f.A_title = row.title;
    f.A_condition = row.condition;
    return f;
}

// The program's road from a database row to a number: on the automatic path coefficients
// that are expressions in P or T are evaluated first; then the texts are built, P and t put
// in, and the calculation text evaluated.
double ProgramValue(const StormRow &row, bool automatic, double P, double t)
{
    TFormulaObject f = RecordOf(row);
    if (automatic
        && (MentionsPOrT(f.a1) || MentionsPOrT(f.c) || MentionsPOrT(f.a1c) || MentionsPOrT(f.b) || MentionsPOrT(f.n))) {
        for (QString *coefficient : {&f.a1, &f.c, &f.a1c, &f.b, &f.n}) {
            const QString trimmed = coefficient->trimmed();
            if (trimmed.isEmpty() || (coefficient == &f.c && trimmed == u"0"_s))
                continue;
            *coefficient = EvaluateCoefficient(*coefficient, P, t);
        }
    }
    BuildFormulaTexts(f);
    return TFormula().Calc(SubstitutePT(f.A_计算公式, P, t));
}

class ShippedDatabase : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "shipped_formulas_test";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        file = std::make_unique<QTemporaryFile>();
        QFile resource(u":/STORM"_s);
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly)) << "the database resource is missing";
        ASSERT_TRUE(file->open());
        file->write(resource.readAll());
        file->flush();

        db = std::make_unique<FormulaDatabase>();
        db->open(file->fileName());
        for (const QString &province : db->provinces()) {
            QSet<QString> seen;
            for (const auto &[city, id] : db->citiesOfProvince(province)) {
                if (seen.contains(city))
                    continue;
                seen.insert(city);
                cities.append({province, city, db->formulasOfCity(province, city), db->autoCity(province, city)});
            }
        }
        reference = ReadReference();
    }

    static void TearDownTestSuite()
    {
        db.reset();
        file.reset();
        cities.clear();
        reference.clear();
    }

    // Rows that FormulaDatabase does not list (autocity as a whole, Table_G) are read over a
    // second, plain connection.
    template <typename F> static void WithPlainQuery(const QString &sql, F &&perRow)
    {
        const QString name = u"shipped-formulas-plain"_s;
        {
            QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            plain.setDatabaseName(file->fileName());
            plain.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
            ASSERT_TRUE(plain.open());
            QSqlQuery q(plain);
            ASSERT_TRUE(q.exec(sql));
            while (q.next())
                perRow(q);
        }
        QSqlDatabase::removeDatabase(name);
    }

    static const City *CityOf(const QString &province, const QString &city)
    {
        for (const City &c : cities)
            if (c.province == province && c.city == city)
                return &c;
        return nullptr;
    }

    static inline std::unique_ptr<QTemporaryFile> file;
    static inline std::unique_ptr<FormulaDatabase> db;
    static inline QList<City> cities;
    static inline QList<Reference> reference;
};

TEST_F(ShippedDatabase, EveryFormulaHasItsPublishedReferenceAndSource)
{
    QMap<QString, const StormRow *> rows;
    for (const City &c : cities)
        for (const StormRow &r : c.formulas) {
            EXPECT_FALSE(rows.contains(r.id)) << "id " << r.id.toStdString() << " twice";
            rows.insert(r.id, &r);
            EXPECT_LT(r.id.toInt(), 50000) << r.id.toStdString();
            EXPECT_FALSE(r.source.trimmed().isEmpty()) << "no source: " << r.id.toStdString();
            EXPECT_FALSE(r.title.trimmed().isEmpty()) << "no title: " << r.id.toStdString();
            EXPECT_FALSE(r.city.contains(u'(') || r.city.contains(u')')) << r.city.toStdString();
        }
    // The about box counts every row of the table, the hidden ones too; every hidden row says
    // in its source why it is hidden.
    int hidden = 0;
    WithPlainQuery(u"SELECT id, source FROM storm WHERE hide IS NOT NULL AND hide <> ''"_s, [&](const QSqlQuery &q) {
        ++hidden;
        EXPECT_FALSE(rows.contains(q.value(0).toString()))
            << "hidden row listed: " << q.value(0).toString().toStdString();
        EXPECT_TRUE(q.value(1).toString().contains(u"不显示："_s))
            << "no reason: " << q.value(0).toString().toStdString();
    });
    EXPECT_EQ(db->formulaCount().toInt(), rows.size() + hidden);

    QSet<QString> referenced;
    for (const Reference &ref : reference) {
        referenced.insert(ref.id);
        const StormRow *row = rows.value(ref.id);
        ASSERT_NE(row, nullptr) << "reference " << ref.id.toStdString() << " is not shipped";
        EXPECT_EQ(row->province, ref.province);
        EXPECT_EQ(row->city, ref.city);
        EXPECT_EQ(row->type & FormulaTypeBits::UnitMask,
                  ref.unit == u"q"_s ? FormulaTypeBits::UnitLsha : FormulaTypeBits::UnitMmMin)
            << ref.id.toStdString();
    }
    for (const QString &id : rows.keys())
        EXPECT_TRUE(referenced.contains(id)) << "formula " << id.toStdString() << " has no reference";
}

TEST_F(ShippedDatabase, FormulaTextsGiveThePublishedIntensities)
{
    QHash<QString, const Reference *> byId;
    for (const Reference &ref : reference)
        byId.insert(ref.id, &ref);
    int checked = 0;
    for (const City &c : cities) {
        for (const StormRow &row : c.formulas) {
            const Reference *ref = byId.value(row.id);
            if (!ref)
                continue; // reported by the test above
            const auto points = TestPoints(*ref);
            EXPECT_FALSE(points.isEmpty()) << "no test point for " << row.id.toStdString();
            for (const auto &[P, t] : points) {
                const double expected = PublishedValue(*ref, P, t);
                try {
                    const double actual = ProgramValue(row, c.autoRow.has_value(), P, t);
                    EXPECT_NEAR(actual / expected, 1.0, kRelativeTolerance)
                        << row.id.toStdString() << " " << row.city.toStdString() << " " << row.title.toStdString()
                        << " at P=" << P << " t=" << t << ": " << actual << " vs published " << expected;
                } catch (const Error &e) {
                    ADD_FAILURE() << row.id.toStdString() << " at P=" << P << " t=" << t << ": " << e.what();
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

// Free-form formulas fail on the automatic path, coefficient expressions need it.
TEST_F(ShippedDatabase, ExpressionCoefficientsOnlyWhereTheAutomaticChoiceEvaluatesThem)
{
    for (const City &c : cities)
        for (const StormRow &r : c.formulas) {
            const bool freeForm = r.a1.trimmed() == u"@"_s;
            const bool expression = !freeForm
                && (MentionsPOrT(r.a1) || MentionsPOrT(r.c) || MentionsPOrT(r.a1c) || MentionsPOrT(r.b)
                    || MentionsPOrT(r.n));
            if (freeForm) {
                EXPECT_FALSE(c.autoRow) << "free-form formula " << r.id.toStdString() << " in an automatic city";
            }
            if (expression) {
                EXPECT_TRUE(c.autoRow) << "expression coefficient of " << r.id.toStdString()
                                       << " would never be evaluated";
            }
        }
}

TEST_F(ShippedDatabase, AutomaticChoiceFindsEachFormulaInItsPublishedRange)
{
    int autoCities = 0;
    WithPlainQuery(u"SELECT province, city, calc_type FROM autocity"_s, [&](const QSqlQuery &q) {
        ++autoCities;
        const City *c = CityOf(q.value(0).toString(), q.value(1).toString());
        ASSERT_NE(c, nullptr) << "automatic city without formulas: " << q.value(1).toString().toStdString();
        const int calcType = q.value(2).toInt();
        EXPECT_TRUE(calcType == 1 || calcType == 2) << c->city.toStdString();
        if (calcType == 1) {
            ASSERT_GE(c->formulas.size(), 2) << c->city.toStdString();
            // Within each duration family (the parts after "P=…", the same T range), P ascends.
            const auto family = [](const QString &condition) { return condition.section(u'|', 1); };
            for (int k = 1; k < c->formulas.size(); ++k) {
                if (family(c->formulas[k - 1].condition) != family(c->formulas[k].condition))
                    continue;
                EXPECT_LT(ConditionNumber(c->formulas[k - 1].condition), ConditionNumber(c->formulas[k].condition))
                    << c->city.toStdString() << ": per-P formulas must ascend in P";
            }
        }
        for (const Reference &ref : reference) {
            if (ref.province != c->province || ref.city != c->city)
                continue;
            for (const auto &[P, t] : TestPoints(ref)) {
                QString chosen;
                for (const StormRow &r : c->formulas)
                    if (ConditionHolds(r.condition, P, t)) {
                        chosen = r.id;
                        break;
                    }
                EXPECT_EQ(chosen, ref.id) << c->city.toStdString() << " at P=" << P << " t=" << t;
            }
        }
    });
    EXPECT_GT(autoCities, 0);
}

// A city split by conditions leaves no hole between its formulas: every P and t from the
// lowest published bound of its formulas to the highest finds a formula (t in half minutes).
TEST_F(ShippedDatabase, ConditionsOfASplitCityLeaveNoGap)
{
    for (const City &c : cities) {
        if (!c.autoRow || c.autoRow->calc_type != 2)
            continue;
        double pLo = 100, pHi = 1, tHi = 5;
        std::optional<std::pair<double, bool>> low; // the lowest duration bound and whether it is open
        for (const Reference &ref : reference) {
            if (ref.province != c.province || ref.city != c.city)
                continue;
            pLo = std::min(pLo, ref.pMin.value.value_or(1));
            pHi = std::max(pHi, ref.pMax.value.value_or(100));
            const double t = ref.tMin.value.value_or(5);
            if (!low || t < low->first || (t == low->first && !ref.tMin.open))
                low = std::pair{t, ref.tMin.open};
            tHi = std::max(tHi, ref.tMax.value.value_or(180));
        }
        // A city whose lowest duration bound is open (t > 180) starts just above it.
        const double tLo = !low ? 5 : low->second ? low->first + 0.5 : low->first;
        int holes = 0;
        for (double P : {1.0, 1.5, 2.0, 3.0, 5.0, 9.5, 10.0, 10.5, 20.0, 50.0, 100.0}) {
            if (P < pLo || P > pHi)
                continue;
            for (double t = tLo; t <= tHi; t += 0.5) {
                bool found = false;
                for (const StormRow &r : c.formulas)
                    found = found || ConditionHolds(r.condition, P, t);
                if (!found && ++holes <= 3)
                    ADD_FAILURE() << c.city.toStdString() << ": no formula at P=" << P << " t=" << t;
            }
        }
        EXPECT_EQ(holes, 0) << c.city.toStdString();
    }
}

TEST_F(ShippedDatabase, PipeCatalogueHoldsTheRoofAndOutdoorPipesInTheirPlaces)
{
    const QList<PipeRow> pipes = db->pipeRows();
    ASSERT_GE(pipes.size(), 8);
    EXPECT_TRUE(pipes[3].PipeName.contains(u"PVC-U"_s)) << pipes[3].PipeName.toStdString();
    EXPECT_EQ(pipes[3].Prefix, u"dn"_s);
    EXPECT_EQ(pipes[3].PipeType, u"塑料管"_s);
    EXPECT_TRUE(pipes[7].PipeName.contains(u"双壁波纹管"_s) || pipes[7].PipeName.contains(u"钢筋混凝土"_s))
        << pipes[7].PipeName.toStdString();

    QSet<QString> names;
    for (const PipeRow &p : pipes) {
        SCOPED_TRACE(p.PipeName.toStdString());
        EXPECT_FALSE(names.contains(p.PipeName));
        names.insert(p.PipeName);
        EXPECT_TRUE(p.PipeType == u"塑料管"_s || p.PipeType == u"铸铁管"_s || p.PipeType == u"钢管"_s);
        EXPECT_GE(p.CrudeRadio, 0.009);
        EXPECT_LE(p.CrudeRadio, 0.014);
        const QStringList nominal = p.Diamter.split(u'|');
        const QStringList inner = p.InnerDiamter.split(u'|');
        ASSERT_EQ(nominal.size(), inner.size());
        double lastNominal = 0, lastInner = 0;
        for (int k = 0; k < nominal.size(); ++k) {
            bool ok1 = false, ok2 = false;
            const double d = nominal[k].toDouble(&ok1), di = inner[k].toDouble(&ok2);
            ASSERT_TRUE(ok1 && ok2) << nominal[k].toStdString() << " / " << inner[k].toStdString();
            EXPECT_GT(d, lastNominal);
            EXPECT_GT(di, lastInner);
            lastNominal = d;
            lastInner = di;
        }
    }
}

TEST_F(ShippedDatabase, RiserTableCoversTheThreeClassesWithCapacityRisingWithSize)
{
    QMap<QString, QList<std::pair<double, double>>> byClass; // class → (flow, outside/nominal size)
    WithPlainQuery(u"SELECT pipename, flow, diameter, pre FROM Table_G ORDER BY flow"_s, [&](const QSqlQuery &q) {
        const QString size = q.value(2).toString();
        EXPECT_FALSE(q.value(3).toString().isEmpty()) << "no prefix for " << size.toStdString();
        bool ok = false;
        const double leading = size.section(u'×', 0, 0).toDouble(&ok);
        EXPECT_TRUE(ok) << size.toStdString();
        byClass[q.value(0).toString()].append({q.value(1).toDouble(), leading});
    });
    EXPECT_EQ(byClass.keys(), (QList<QString>{u"塑料管"_s, u"钢管"_s, u"铸铁管"_s}));
    for (auto it = byClass.cbegin(); it != byClass.cend(); ++it)
        for (int k = 1; k < it.value().size(); ++k)
            EXPECT_GE(it.value()[k].second, it.value()[k - 1].second)
                << it.key().toStdString() << ": a larger flow for a smaller pipe at " << it.value()[k].first;

    // The riser search of the roof modes finds the usual plastic riser for a typical flow.
    const auto riser = db->riserRow(u"塑料管"_s, 10.0);
    ASSERT_TRUE(riser);
    EXPECT_EQ(riser->pre + riser->diameter, u"dn110×3.2"_s);
}

// The second Guangzhou and Shenzhen delivery against the check values printed beside each
// row of its source table (q in L/(s·ha) at t = 10 min, one decimal), through the program's
// own road from the database row to the number.
TEST_F(ShippedDatabase, LateGuangzhouShenzhenRowsGiveTheirPublishedCheckValues)
{
    struct Case {
        const char *id;
        double P, q;
    };
    const Case cases[] = {
        {"2902", 2, 414.1}, // 广州黄埔区 P=2: 10403.265/(10+24.424)^0.911 = 10403.265/25.1235 = 414.08
        {"2009", 1, 319.2}, // 广州中心城区 P=1: 6879.231/(10+16.77)^0.934 = 6879.231/21.5488 = 319.24
        {"2014", 5, 470.9}, // 中心城区 long P=5: 9411.786/(10+25.362)^0.84 = 9411.786/19.9881 = 470.87
        {"2021", 2, 379.8}, // 中心城区 short total: 13290.63·(1+0.607·lg2)/(10+39.126)^0.956
        {"2021", 5, 457.3},
        {"2922", 2, 409.9}, // 黄埔区 long total
        {"2951", 2, 414.3}, // 黄埔区 interval, short, 1≤P<10
        {"2951", 5, 490.8},
        // 从化区 interval, long, 1≤P<10: A = 28.912+1.884·ln(2−0.574) = 29.5806,
        // b = 16.926−0.138·ln(2+0.285) = 16.8120, n = 0.789−0.022·ln(2−0.771) = 0.78446;
        // 167·29.5806/(10+16.8120)^0.78446 = 374.33
        {"2253", 2, 374.3},
        {"2509", 1, 262.8}, // 深圳西部流域 P=1
    };
    for (const Case &k : cases) {
        const QString id = QString::fromLatin1(k.id);
        const StormRow *row = nullptr;
        for (const City &c : cities)
            for (const StormRow &r : c.formulas)
                if (r.id == id)
                    row = &r;
        ASSERT_NE(row, nullptr) << k.id;
        EXPECT_NEAR(ProgramValue(*row, true, k.P, 10), k.q, 0.05) << k.id << " at P=" << k.P;
    }
}

// Zones with long-duration formulas choose them by t like the other duration-split cities:
// up to 180 min the short-duration formula, above it the long one, above 1440 none.
TEST_F(ShippedDatabase, LongDurationFormulasAreChosenByT)
{
    struct Case {
        const char *city;
        double P, t;
        const char *id; // empty: no formula applies
    };
    const Case cases[] = {
        {"广州中心城区（总公式）", 3, 180, "2021"},     {"广州中心城区（总公式）", 3, 180.5, "2022"},
        {"广州中心城区（总公式）", 3, 1440, "2022"},    {"广州中心城区（总公式）", 3, 1441, ""},
        {"广州中心城区（分区间公式）", 2, 120, "2051"}, {"广州中心城区（分区间公式）", 20, 60, "2052"},
        {"广州中心城区（分区间公式）", 2, 360, "2053"}, {"广州中心城区（分区间公式）", 20, 360, "2054"},
        {"广州黄埔区（分区间公式）", 10, 181, "2954"},  {"深圳西部流域（分区间公式）", 2, 360, "2551"},
    };
    for (const Case &k : cases) {
        const City *c = CityOf(u"广东"_s, QString::fromUtf8(k.city));
        ASSERT_NE(c, nullptr) << k.city;
        ASSERT_TRUE(c->autoRow && c->autoRow->calc_type == 2) << k.city;
        QString chosen;
        for (const StormRow &r : c->formulas)
            if (ConditionHolds(r.condition, k.P, k.t)) {
                chosen = r.id;
                break;
            }
        EXPECT_EQ(chosen, QString::fromLatin1(k.id)) << k.city << " at P=" << k.P << " t=" << k.t;
    }

    // At 6 h and P = 2 the total formula gives 7216.895·(1+0.555·lg2)/(360+29.342)^0.841.
    const City *total = CityOf(u"广东"_s, u"广州中心城区（总公式）"_s);
    ASSERT_NE(total, nullptr);
    ASSERT_EQ(total->formulas.size(), 2);
    const double expected = 7216.895 * (1 + 0.555 * std::log10(2.0)) / std::pow(360 + 29.342, 0.841);
    EXPECT_NEAR(ProgramValue(total->formulas[1], true, 2, 360), expected, expected * 1e-9);
    EXPECT_NEAR(expected, 55.844, 0.001);
}

// The 番禺 short-duration total formula came out of the text copy with its digits out of
// order: it ships hidden, saying why, and its city offers only the long-duration formula.
TEST_F(ShippedDatabase, DoubtfulRowShipsHiddenWithItsReason)
{
    int seen = 0;
    WithPlainQuery(u"SELECT hide, source, city FROM storm WHERE id = 2321"_s, [&](const QSqlQuery &q) {
        ++seen;
        EXPECT_FALSE(q.value(0).toString().isEmpty());
        EXPECT_TRUE(q.value(1).toString().contains(u"不显示：文本副本的数字次序错乱"_s));
        EXPECT_EQ(q.value(2).toString(), u"广州番禺区（总公式）"_s);
    });
    EXPECT_EQ(seen, 1);
    const City *c = CityOf(u"广东"_s, u"广州番禺区（总公式）"_s);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->formulas.size(), 1);
    EXPECT_EQ(c->formulas[0].id, u"2322"_s);
    EXPECT_FALSE(ConditionHolds(c->formulas[0].condition, 3, 60)); // no formula at 60 min
    EXPECT_TRUE(ConditionHolds(c->formulas[0].condition, 3, 360));
}

} // namespace
