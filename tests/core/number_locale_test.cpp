// Number texts read and written with "." whatever the C locale the environment sets: the
// number helpers, the evaluator and pluvenor-cli under a locale with a decimal comma.
#include "common/NumberText.h"
#include "formula/TFormula.h"
#include "support/Run.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The one locale name used for probing, for switching this process, for the child processes'
// LC_ALL and for the folder localedef writes; works() accepts it only when its decimal point is a
// comma.
const char *const commaLocale = "de_DE.UTF-8";

// Makes de_DE.UTF-8 available to this process and the programs it starts: the system's
// when it is generated, else one compiled into a temporary folder (LOCPATH) from the
// locale sources of Debian's package "locales". Empty when neither works.
class CommaLocale {
public:
    // Tries the locale the system already has first; only when that fails does it compile one into
    // the temporary folder, and m_problem then holds the reason whenever the locale still cannot
    // be loaded.
    CommaLocale()
    {
        // With the system's own locale, m_locpath stays empty, so environment() adds no LOCPATH.
        if (works())
            return;
        if (!m_dir.isValid())
            return;
        QProcess p;
        // localedef writes the compiled locale into a subfolder named after the locale, which is
        // where the C library looks once LOCPATH names the temporary folder.
        p.start(u"localedef"_s,
                {u"-i"_s, u"de_DE"_s, u"-f"_s, u"UTF-8"_s, m_dir.filePath(QString::fromLatin1(commaLocale))});
        // waitForFinished also returns false when the program could not be started at all, so a
        // missing localedef ends up here too.
        if (!p.waitForFinished(120000)) {
            m_problem = "localedef did not run (package \"locales\" missing?)";
            return;
        }
        // Set in this process's own environment before the second probe, so that setlocale here
        // can find the compiled locale; m_locpath passes the same folder to child processes
        // through environment().
        qputenv("LOCPATH", QFile::encodeName(m_dir.path()));
        m_locpath = m_dir.path();
        // localedef's exit code is not checked: whether the locale now loads with a comma is what
        // decides, and localedef's standard error explains a failure.
        if (!works())
            m_problem = "localedef could not generate de_DE.UTF-8: " + p.readAllStandardError().toStdString();
    }
    bool available() const { return m_problem.empty(); }
    const std::string &problem() const { return m_problem; }
    // Environment of a program started under the comma locale.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LC_ALL"_s, QString::fromLatin1(commaLocale));
        if (!m_locpath.isEmpty())
            env.insert(u"LOCPATH"_s, m_locpath);
        return env;
    }

private:
    // Switches the whole process to probe it and always resets it to "C", so the probe never
    // leaves the process in the comma locale.
    static bool works()
    {
        const bool ok = std::setlocale(LC_ALL, commaLocale) && std::localeconv()->decimal_point == std::string(",");
        std::setlocale(LC_ALL, "C");
        return ok;
    }
    // Kept for the object's lifetime; the static in commaLocaleOnce keeps it, and any locale
    // compiled into it, until the test program exits.
    QTemporaryDir m_dir;
    QString m_locpath;
    std::string m_problem;
};

// The function-local static runs the probe and any localedef run at most once per test program,
// the first time a test asks, and both comma tests share the result.
CommaLocale &commaLocaleOnce()
{
    static CommaLocale locale;
    return locale;
}

// Switches this process to the comma locale for one scope.
struct InCommaLocale {
    // Does not check that the switch worked; callers assert decimal_point themselves, and the
    // destructor restores "C" even when an ASSERT leaves the test early.
    InCommaLocale() { std::setlocale(LC_ALL, commaLocale); }
    ~InCommaLocale() { std::setlocale(LC_ALL, "C"); }
};

// The unbraced if lets GTEST_SKIP's return leave the calling test, so the macro must stand as a
// statement in the test body.
#define REQUIRE_COMMA_LOCALE()                                                                                         \
    if (!commaLocaleOnce().available())                                                                                \
    GTEST_SKIP() << "no locale with a decimal comma on this machine: " << commaLocaleOnce().problem()

// Forces "C" first so the reference is what the C library reads with a "." point, whatever earlier
// code set.
double cStrtod(const char *text)
{
    std::setlocale(LC_ALL, "C");
    return std::strtod(text, nullptr);
}

// format must take a precision int and then a double, as "%.*f" or "%.*e"; callers keep "%.*f" to
// |x| < 1e300 and at most 3 decimals, which fits the 512-byte buffer.
std::string cPrintf(const char *format, int digits, double x)
{
    std::setlocale(LC_ALL, "C");
    char buf[512];
    std::snprintf(buf, sizeof buf, format, digits, x);
    return buf;
}

// Doubles of every magnitude, both signs, the subnormals and the exact halves included.
QList<double> sampleValues()
{
    // The fixed values cover signed zero, ties that are exact in binary (0.5, 2.5, 0.125), ties
    // that are exact only in decimal (3.455, 0.005, 99.995), both sides of 1e-5/1e-6 and of
    // 1e15/1e16, the smallest subnormal, the smallest normal and the largest double.
    QList<double> values = {0,
                            -0.0,
                            0.5,
                            2.5,
                            0.125,
                            3.455,
                            1.0 / 3,
                            508.66262537218,
                            1e-5,
                            1e-6,
                            1e15,
                            1e16,
                            1e300,
                            4.9e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            12.345,
                            0.005,
                            99.995};
    // A fixed seed makes every run check the same values, so a failure can be reproduced.
    QRandomGenerator random(20261216);
    for (int i = 0; i < 3000; ++i) {
        const double mantissa = random.generateDouble() * 10;
        // The mantissa lies in [0, 10) and the exponent in [-330, 309], so products range from
        // zero and subnormals up to overflow.
        const int exponent = int(random.bounded(-330, 310));
        double x = mantissa * std::pow(10.0, exponent);
        // Products past the largest double are infinite and are dropped rather than clamped.
        if (!std::isfinite(x))
            continue;
        values << (random.bounded(2) ? -x : x);
    }
    return values;
}

} // namespace

TEST(NumberLocale, CLocaleResultsAreThoseOfTheCLibrary)
{
    // strtod and printf in the C locale are what the helpers returned before they stopped
    // depending on the locale; they must return the same still.
    const char *const texts[]
        = {"5",
           ".5",
           "5.",
           "-2",
           "+2",
           "1e3",
           "1.5E-3",
           "1e-400",
           "-1e-400",
           "1e-320",
           "2e-324",
           "3e-324",
           "1.7976931348623157e308",
           "0.1",
           "123456789.987654321",
           "0e999999999999999999999",
           "0.00000000000000000000000000000000000000000000000000000000000000000000000000000000001e-300",
           "100000000000000000000000000000000000000000000000000000000000000000000000000000000e-400"};
    // Each text must be accepted and must equal strtod's result; the signbit check matters for
    // "-1e-400", which underflows to -0.0, because EXPECT_EQ treats -0.0 and 0.0 as equal.
    for (const char *text : texts) {
        const auto v = ParseDecimal(QString::fromLatin1(text));
        ASSERT_TRUE(v.has_value()) << text;
        const double expected = cStrtod(text);
        EXPECT_EQ(*v, expected) << text;
        EXPECT_EQ(std::signbit(*v), std::signbit(expected)) << text;
    }
    // These overflow, where strtod would give infinity: "1.7976931348623159e308" lies past the
    // halfway point above DBL_MAX, and the last text is 1e-69 × 1e400 = 1e331.
    for (const char *text : {"1e999", "-1e309", "1.7976931348623159e308", "1e999999999999999999999",
                             "0.000000000000000000000000000000000000000000000000000000000000000000001e400"})
        EXPECT_FALSE(ParseDecimal(QString::fromLatin1(text)).has_value()) << text;

    // Each value makes a round trip through its general text, and the result must match strtod
    // reading the same text.
    for (const double x : sampleValues()) {
        const QString general = GeneralNumberText(x);
        const auto back = ParseDecimal(general);
        const double strtodBack = cStrtod(general.toLatin1().constData());
        if (std::isinf(strtodBack)) { // 15 digits of the largest doubles round above DBL_MAX
            EXPECT_FALSE(back.has_value()) << general.toStdString();
        } else {
            ASSERT_TRUE(back.has_value()) << general.toStdString();
            EXPECT_EQ(*back, strtodBack) << general.toStdString();
        }
        // The fixed form for 0, 2 and 3 decimals must equal printf of the value after RoundHalfUp.
        for (const int d : {0, 2, 3})
            if (std::fabs(x) < 1e300) {
                std::string expected = cPrintf("%.*f", d, RoundHalfUp(x, d));
                // printf writes "-0.00" for x = -0.004, d = 2, but FormatFixed writes no sign on a
                // zero result, so the minus goes when only zeros and the point follow it.
                if (expected[0] == '-' && expected.find_first_not_of("-0.") == std::string::npos)
                    expected.erase(0, 1);
                EXPECT_EQ(FormatFixed(x, d).toStdString(), expected) << x;
            }
        // The 15 significant digits of the general form are those of "%.14e".
        if (x != 0) {
            // "%.14e" of 0.5 is "5.00000000000000e-01"; the first character and the 14 after the
            // point give "500000000000000", and stripping trailing zeros leaves "5".
            const std::string e = cPrintf("%.*e", 14, std::fabs(x));
            std::string digits = e.substr(0, 1) + e.substr(2, 14);
            while (digits.size() > 1 && digits.back() == '0')
                digits.pop_back();
            QString fromGeneral = general;
            // Only the significant digits are kept: "0.00001" loses its point and becomes
            // "000001", then its leading zeros, leaving "1", as "%.14e" gives for 1e-5.
            fromGeneral = fromGeneral.section(u'E', 0, 0).remove(u'-').remove(u'.');
            while (fromGeneral.startsWith(u'0') && fromGeneral.size() > 1)
                fromGeneral.remove(0, 1);
            while (fromGeneral.endsWith(u'0') && fromGeneral.size() > 1)
                fromGeneral.chop(1);
            EXPECT_EQ(fromGeneral.toStdString(), digits) << x;
        }
    }
}

TEST(NumberLocale, HelpersIgnoreADecimalComma)
{
    REQUIRE_COMMA_LOCALE();
    struct Expected {
        double x;
        QString general, fixed2, decimals;
    };
    QList<Expected> expected;
    // The expected texts and values are produced in the C locale before InCommaLocale, so the
    // checks below show only what the comma locale changes.
    for (const double x : sampleValues())
        expected.append({x, GeneralNumberText(x), FormatFixed(x, 2), FormatDecimals(x, 3, true)});
    // "1,5" stays in the list so that its rejection in C must remain a rejection under the comma.
    const QStringList texts = {u"5.5"_s, u"0.65"_s, u"-1.25e-3"_s, u"1,5"_s, u"3.455"_s};
    QList<std::optional<double>> parsed;
    for (const QString &t : texts)
        parsed << ParseDecimal(t);

    InCommaLocale comma;
    // If the switch had quietly failed, every comparison below would pass without testing
    // anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // ASSERT stops at the first difference instead of reporting thousands of failing values.
    for (const Expected &e : expected) {
        ASSERT_EQ(GeneralNumberText(e.x), e.general) << e.x;
        ASSERT_EQ(FormatFixed(e.x, 2), e.fixed2) << e.x;
        ASSERT_EQ(FormatDecimals(e.x, 3, true), e.decimals) << e.x;
    }
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(ParseDecimal(texts[i]), parsed[i]) << texts[i].toStdString();
    EXPECT_EQ(ParseDecimal(u"5.5"_s), 5.5);
    EXPECT_EQ(ParseDecimal(u"1,5"_s), std::nullopt);
    // The evaluator must read "." in formula text too; 0.65 × 2.5 gives 1.625, printed as such.
    EXPECT_EQ(GeneralNumberText(TFormula().Calc(u"1.5*2"_s)), u"3"_s);
    EXPECT_EQ(GeneralNumberText(TFormula().Calc(u"0.65*2.5"_s)), u"1.625"_s);
}

TEST(NumberLocale, CommandLineUnderACommaLocale)
{
    REQUIRE_COMMA_LOCALE();
    // The code is returned together with standard output followed by standard error, so one
    // comparison covers both streams.
    const auto run = [](const QStringList &args, const QProcessEnvironment &env) {
        const test::CliRun r = test::cli(args, {.environment = env});
        return std::make_pair(r.code, QString(r.out + r.err));
    };
    QProcessEnvironment cEnv = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C overrides any LANG or LC_* setting of the machine, which makes this the reference
    // run.
    cEnv.insert(u"LC_ALL"_s, u"C"_s);
    const QProcessEnvironment commaEnv = commaLocaleOnce().environment();
    const QStringList report = {u"report"_s, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};
    // Decimal inputs appear both as option values (5.5, 10.5, 500.5, 1.5) and inside formula text,
    // and the report's modes 1 to 3 all print numbers.
    const QList<QStringList> commands = {
        {u"eval"_s, u"1.5*2"_s},
        {u"eval"_s, u"2011*(1+0.811*(10g5.5))/(5.5+8)^(0.711)"_s},
        {u"intensity"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"5.5"_s, u"--t"_s, u"10.5"_s},
        {u"formulas"_s, u"天津"_s, u"天津"_s},
        report + QStringList{u"--mode"_s, u"1"_s, u"--F"_s, u"500.5"_s, u"--P"_s, u"5.5"_s},
        report + QStringList{u"--mode"_s, u"2"_s, u"--F"_s, u"800"_s, u"--psi"_s, u"0.9"_s},
        report
            + QStringList{u"--mode"_s, u"3"_s, u"--F"_s, u"5000"_s, u"--material"_s, u"梯形明沟"_s, u"--side-slope"_s,
                          u"1.5"_s},
    };
    // Each command must succeed in C and print exactly the same under the comma locale.
    for (const QStringList &args : commands) {
        const auto inC = run(args, cEnv);
        const auto inComma = run(args, commaEnv);
        EXPECT_EQ(inC.first, 0) << args.join(u' ').toStdString() << "\n" << inC.second.toStdString();
        EXPECT_EQ(inComma.first, inC.first) << args.join(u' ').toStdString();
        EXPECT_EQ(inComma.second, inC.second) << args.join(u' ').toStdString();
    }
    // An absolute check, because both runs could agree on the same wrong output.
    EXPECT_EQ(run({u"eval"_s, u"1.5*2"_s}, commaEnv).second, u"3\n"_s);
    // The default ψ 0.65 of mode 3 is read as 0.65, not 0.
    const QString m3 = run(report + QStringList{u"--mode"_s, u"3"_s}, commaEnv).second;
    // Mode 3 here is given no --psi, so the printed ψ comes from its default.
    EXPECT_TRUE(m3.contains(u"综合径流系数ψ = 0.65 "_s)) << m3.toStdString();
}
