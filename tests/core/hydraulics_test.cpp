#include "common/NumberText.h"
#include "hydraulics/Hydraulics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A value no formula produces: an output still holding it was not written.
constexpr double kUntouched = -12345.25;

// The k-th depth of the 1 mm grid: k millimetres.
double gridDepth(int k)
{
    return k / 1000.0;
}

struct Pipe {
    bool ok;
    double A = kUntouched, P = kUntouched, R = kUntouched, v = kUntouched, Q = kUntouched;
};

Pipe pipe(double D, double fill, double slope, double n)
{
    Pipe r{};
    r.ok = PipeFlowAtFill(D, fill, slope, n, r.A, r.P, r.R, r.v, r.Q);
    return r;
}

Pipe ditch(double b, double h, double n, double I, double m)
{
    Pipe r{};
    r.ok = DitchFlowAtDepth(b, h, n, I, m, r.A, r.P, r.R, r.v, r.Q);
    return r;
}

struct Depth {
    bool ok;
    double h = kUntouched, v = kUntouched, QLps = kUntouched;
};

Depth depthFast(double target, double b, double n, double I, double m)
{
    Depth r{};
    r.ok = DitchDepthForFlow(target, b, n, I, m, r.h, r.v, r.QLps);
    return r;
}

Depth depthReference(double target, double b, double n, double I, double m)
{
    Depth r{};
    r.ok = DitchDepthForFlowReference(target, b, n, I, m, r.h, r.v, r.QLps);
    return r;
}

// Published values are given to a number of decimals: within half a unit of the last one.
void expectNear(double actual, double published, double halfUnit, const char *what)
{
    EXPECT_NEAR(actual, published, halfUnit) << what;
}

} // namespace

TEST(PipeFlowAtFill, WorkedExamples)
{
    // D mm, fill, slope ‰, n → A m², P m, R m, v m/s, Q m³/s; NaN: not published.
    struct Case {
        double D, fill, slope, n, A, P, R, v, Q;
    };
    const Case cases[] = {
        {200, 1.0, 10, 0.013, 0.031416, 0.628319, 0.05, 1.0440, 0.032798},
        {200, 0.8, 10, 0.013, 0.026943, 0.442859, 0.060839, 1.1899, 0.032059},
        {100, 0.5, 10, 0.013, 0.003927, kNaN, 0.025, kNaN, 0.002583},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "D " << c.D << " fill " << c.fill);
        const Pipe r = pipe(c.D, c.fill, c.slope, c.n);
        ASSERT_TRUE(r.ok);
        expectNear(r.A, c.A, 5e-7, "A");
        if (!std::isnan(c.P))
            expectNear(r.P, c.P, 5e-7, "P");
        expectNear(r.R, c.R, 5e-7, "R");
        if (!std::isnan(c.v))
            expectNear(r.v, c.v, 5e-5, "v");
        expectNear(r.Q, c.Q, 5e-7, "Q");
        EXPECT_DOUBLE_EQ(r.Q, r.A * r.v);
    }
    // Running 0.8 full carries less than running full although R is larger.
    EXPECT_LT(pipe(200, 0.8, 10, 0.013).Q, pipe(200, 1.0, 10, 0.013).Q);
    // Half full: half the area and the radius of the full pipe, by the partial-fill branch.
    EXPECT_NEAR(pipe(100, 0.5, 10, 0.013).A * 2, pipe(100, 1.0, 10, 0.013).A, 1e-15);
    EXPECT_NEAR(pipe(100, 0.5, 10, 0.013).R, pipe(100, 1.0, 10, 0.013).R, 1e-15);
}

TEST(PipeFlowAtFill, ArithmeticErrorsFailAndKeepLaterOutputs)
{
    // Which outputs are written before the failing step: A, P, R, v, Q in this order.
    struct Case {
        const char *what;
        double D, fill, slope, n;
        bool ok;
        int written; // number of outputs written
    };
    const Case cases[] = {
        {"fill 0: A = P = 0, then 0/0", 200, 0.0, 10, 0.013, false, 2},
        {"diameter 0: 0/0", 0, 1.0, 10, 0.013, false, 2},
        {"fill above 1: arccos", 200, 1.2, 10, 0.013, false, 0},
        {"negative fill: arccos", 200, -0.1, 10, 0.013, false, 0},
        {"roughness 0: division by zero", 200, 1.0, 10, 0, false, 3},
        {"negative slope: square root of a negative number", 200, 1.0, -1, 0.013, false, 3},
        {"negative diameter: R < 0 to the power 2/3", -200, 1.0, 10, 0.013, false, 3},
        {"NaN fill", 200, kNaN, 10, 0.013, false, 0},
        {"infinite slope: overflow", 200, 1.0, kInf, 0.013, false, 3},
        {"slope 0: still water", 200, 0.8, 0, 0.013, true, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Pipe r = pipe(c.D, c.fill, c.slope, c.n);
        EXPECT_EQ(r.ok, c.ok);
        const double outputs[] = {r.A, r.P, r.R, r.v, r.Q};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(outputs[i] != kUntouched, i < c.written) << "output " << i;
    }
    const Pipe fill0 = pipe(200, 0.0, 10, 0.013);
    EXPECT_EQ(fill0.A, 0);
    EXPECT_EQ(fill0.P, 0);
    const Pipe still = pipe(200, 0.8, 0, 0.013);
    EXPECT_EQ(still.v, 0);
    EXPECT_EQ(still.Q, 0);
}

TEST(DitchFlowAtDepth, WorkedExamplesAndEdges)
{
    const Pipe rect = ditch(0.4, 0.2, 0.013, 0.005, 0);
    ASSERT_TRUE(rect.ok);
    EXPECT_NEAR(rect.A, 0.08, 1e-15);
    EXPECT_NEAR(rect.P, 0.8, 1e-15);
    EXPECT_NEAR(rect.R, 0.1, 1e-15);
    EXPECT_NEAR(rect.v, 1.1719, 5e-5);
    double lps = 0, m3s = rect.Q, m3h = 0;
    ConvertFlowUnits(lps, m3s, m3h);
    EXPECT_EQ(FormatFixed(lps, 2), u"93.75"_s);
    EXPECT_EQ(FormatFixed(m3h, 2), u"337.50"_s);

    const Pipe trap = ditch(0.4, 0.2, 0.013, 0.005, 2.0);
    ASSERT_TRUE(trap.ok);
    EXPECT_NEAR(trap.P, 1.29443, 5e-6);
    EXPECT_EQ(FormatFixed(trap.Q * 1000, 2), u"215.95"_s);

    // Depth 0 of a ditch with a bottom: everything 0, no error.
    const Pipe dry = ditch(0.4, 0, 0.013, 0.005, 0);
    EXPECT_TRUE(dry.ok);
    EXPECT_EQ(dry.A, 0);
    EXPECT_EQ(dry.R, 0);
    EXPECT_EQ(dry.v, 0);
    EXPECT_EQ(dry.Q, 0);

    // No bottom and no depth: 0/0 after A and χ.
    const Pipe none = ditch(0, 0, 0.013, 0.005, 0);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.P, 0);
    EXPECT_EQ(none.R, kUntouched);

    EXPECT_FALSE(ditch(0.4, 0.2, 0, 0.005, 0).ok);      // roughness 0
    EXPECT_FALSE(ditch(0.4, 0.2, 0.013, -0.005, 0).ok); // negative slope
    EXPECT_FALSE(ditch(0.4, -0.1, 0.013, 0.005, 0).ok); // negative area, R^(2/3)
    EXPECT_FALSE(ditch(kNaN, 0.2, 0.013, 0.005, 0).ok);
    EXPECT_FALSE(ditch(1e300, 1e10, 0.013, 0.005, 0).ok); // overflow of the area
}

TEST(DitchDepthForFlow, WorkedExamples)
{
    // target L/s, b, n, I, m → steps of 1 mm, v and Q as reported
    struct Case {
        double target, b, n, I, m;
        int steps;
        const char *v3, *q2;
    };
    const Case cases[] = {
        {10, 0.4, 0.013, 0.005, 0, 43, "0.586", "10.08"},
        {10, 0.4, 0.013, 0.005, 2.0, 39, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        for (auto *search : {&DitchDepthForFlow, &DitchDepthForFlowReference}) {
            SCOPED_TRACE(testing::Message() << "m " << c.m << (search == &DitchDepthForFlow ? " fast" : " reference"));
            double h = kUntouched, v = kUntouched, q = kUntouched;
            ASSERT_TRUE(search(c.target, c.b, c.n, c.I, c.m, h, v, q));
            EXPECT_EQ(h, gridDepth(c.steps));
            if (c.v3) {
                EXPECT_EQ(FormatFixed(v, 3), QString::fromLatin1(c.v3));
                EXPECT_EQ(FormatFixed(q, 2), QString::fromLatin1(c.q2));
            }
            // The first depth that carries the target: one step less does not.
            Pipe below = ditch(c.b, gridDepth(c.steps - 1), c.n, c.I, c.m);
            EXPECT_LT(below.Q * 1000, c.target);
            EXPECT_GE(q, c.target);
        }
    }
}

// A depth is written as its millimetres: 956 steps read "0.956", not the
// "0.956000000000001" that 956 additions of 0.001 give.
TEST(DitchDepthForFlow, DepthsReadAsWholeMillimetres)
{
    for (auto *search : {&DitchDepthForFlow, &DitchDepthForFlowReference}) {
        SCOPED_TRACE(search == &DitchDepthForFlow ? "fast" : "reference");
        for (int k = 1; k <= 3000; ++k) {
            // Just below the capacity at k mm, far above the one at k − 1 mm.
            const double target = ditch(0.6, k / 1000.0, 0.013, 0.005, 0).Q * 1000 * (1 - 1e-9);
            double h = kUntouched, v = kUntouched, q = kUntouched;
            ASSERT_TRUE(search(target, 0.6, 0.013, 0.005, 0, h, v, q)) << k;
            QString millimetres = QString::number(k / 1000) + u'.' + QString::number(k % 1000).rightJustified(3, u'0');
            while (millimetres.endsWith(u'0'))
                millimetres.chop(1);
            if (millimetres.endsWith(u'.'))
                millimetres.chop(1);
            ASSERT_EQ(GeneralNumberText(h), millimetres) << k;
        }
    }
}

TEST(DitchDepthForFlow, SpecialCases)
{
    for (auto *search : {&DitchDepthForFlow, &DitchDepthForFlowReference}) {
        SCOPED_TRACE(search == &DitchDepthForFlow ? "fast" : "reference");
        // Nothing to carry: no step, v keeps the caller's value.
        for (double target : {0.0, -5.0}) {
            double h = kUntouched, v = kUntouched, q = kUntouched;
            EXPECT_TRUE(search(target, 0.4, 0.013, 0.005, 0, h, v, q));
            EXPECT_EQ(h, 0);
            EXPECT_EQ(q, 0);
            EXPECT_EQ(v, kUntouched);
        }
        // 1000 m of depth cannot carry 10 L/s at n = 10 000.
        double h = kUntouched, v = kUntouched, q = kUntouched;
        EXPECT_FALSE(search(10, 0.4, 1e4, 0.005, 0, h, v, q));
        EXPECT_EQ(h, 0);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(q, 0);
        // A target that is not a number is an invalid operation: false, nothing written.
        h = v = q = kUntouched;
        EXPECT_FALSE(search(kNaN, 0.4, 0.013, 0.005, 0, h, v, q));
        EXPECT_EQ(h, kUntouched);
        EXPECT_EQ(v, kUntouched);
        EXPECT_EQ(q, kUntouched);
    }
}

// The fast search must give bit for bit what the 1 mm walk gives, over ordinary ditches,
// targets that sit exactly on a grid capacity, the ends of the 1000 m grid and inputs
// outside the range where the search can bisect.
TEST(DitchDepthForFlow, FastEqualsReference)
{
    struct Input {
        double target, b, n, I, m;
    };
    std::vector<Input> inputs;
    std::mt19937_64 rng(20240611);
    const auto logUniform = [&](double lo, double hi) {
        return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(rng));
    };
    const auto mOf = [&](int i) { return i % 3 == 0 ? 0.0 : logUniform(0.05, 4); };

    for (int i = 0; i < 600; ++i)
        inputs.push_back(
            {logUniform(0.01, 5000), logUniform(0.1, 5), logUniform(0.009, 0.04), logUniform(1e-4, 0.05), mOf(i)});

    // Targets (L/s) whose m³/s value is exactly the capacity at a grid depth, or one ulp
    // either side of it: the ">=" of the walk decides.
    const auto exactTarget = [](double q) {
        double t = q * 1000;
        for (int i = 0; i < 8 && t / 1000 != q; ++i)
            t = std::nextafter(t, t / 1000 < q ? kInf : -kInf);
        return t;
    };
    for (int i = 0; i < 200; ++i) {
        const double b = logUniform(0.1, 5), n = logUniform(0.009, 0.04), I = logUniform(1e-4, 0.05);
        const double m = mOf(i);
        const int k = 1 + int(rng() % 3000);
        const double q = ditch(b, gridDepth(k), n, I, m).Q;
        const double t = exactTarget(q);
        inputs.push_back({t, b, n, I, m});
        inputs.push_back({std::nextafter(t, kInf), b, n, I, m});
        inputs.push_back({std::nextafter(t, 0.0), b, n, I, m});
    }

    // The deep end: reached at step 999 999 (true), only at step 1 000 000 (false), never.
    std::vector<Input> deep;
    for (double m : {0.0, 1.5}) {
        const double q999999 = ditch(0.4, gridDepth(999999), 0.013, 0.005, m).Q;
        const double q1000000 = ditch(0.4, gridDepth(1000000), 0.013, 0.005, m).Q;
        deep.push_back({exactTarget(q999999), 0.4, 0.013, 0.005, m});
        deep.push_back({exactTarget(q1000000), 0.4, 0.013, 0.005, m});
        deep.push_back({std::nextafter(exactTarget(q1000000), kInf), 0.4, 0.013, 0.005, m});
    }
    inputs.insert(inputs.end(), deep.begin(), deep.end());

    // Edge-y values: the limits of the bisecting range and just outside them, tiny and
    // huge targets, and inputs no ditch has.
    const Input edges[] = {
        {10000, 2.0, 0.013, 0.005, 0},    // 10 m³/s in a 2 m ditch: about 1.3 m deep
        {1e-300, 0.4, 0.013, 0.005, 0},   // reached at the first step
        {4.9e-324, 0.4, 0.013, 0.005, 0}, // m³/s value underflows to 0: no step
        {1e30, 0.4, 0.013, 0.005, 0},     // unreachable
        {10, 1e-30, 0.013, 0.005, 0},     {10, 1e-31, 0.013, 0.005, 0},
        {10, 1e30, 0.013, 0.005, 0},      {10, 0.4, 1e-30, 0.005, 0},
        {10, 0.4, 1e30, 0.005, 0},        {10, 0.4, 0.013, 1e-30, 0},
        {10, 0.4, 0.013, 1e30, 0},        {10, 0.4, 0.013, 0.005, 1e-30},
        {10, 0.4, 0.013, 0.005, 1e-31},   {10, 0.4, 0.013, 0.005, 1e30},
        {10, 0.4, 0.013, 0.005, 1e31},    {10, 0, 0.013, 0.005, 0}, // no bottom and upright sides: carries nothing
        {10, 0, 0.013, 0.005, 1},                                   // V-shaped
        {10, -0.4, 0.013, 0.005, 0},      {10, 0.4, -0.013, 0.005, 0},
        {10, 0.4, 0.013, 0, 0},           {10, 0.4, 0.013, 0.005, -0.5},
        {kInf, 0.4, 0.013, 0.005, 0},     {10, kNaN, 0.013, 0.005, 0},
        {10, 0.4, 0.013, 0.005, kInf},    {10, 1e200, 1e-200, 0.005, 0}, // overflow at every depth
    };
    inputs.insert(inputs.end(), std::begin(edges), std::end(edges));

    for (const Input &in : inputs) {
        const Depth fast = depthFast(in.target, in.b, in.n, in.I, in.m);
        const Depth ref = depthReference(in.target, in.b, in.n, in.I, in.m);
        const bool same = fast.ok == ref.ok
            && std::bit_cast<std::uint64_t>(fast.h) == std::bit_cast<std::uint64_t>(ref.h)
            && std::bit_cast<std::uint64_t>(fast.v) == std::bit_cast<std::uint64_t>(ref.v)
            && std::bit_cast<std::uint64_t>(fast.QLps) == std::bit_cast<std::uint64_t>(ref.QLps);
        EXPECT_TRUE(same) << std::hexfloat << "target " << in.target << " b " << in.b << " n " << in.n << " I " << in.I
                          << " m " << in.m << std::defaultfloat << " → fast " << fast.ok << ' ' << fast.h << ' '
                          << fast.v << ' ' << fast.QLps << ", reference " << ref.ok << ' ' << ref.h << ' ' << ref.v
                          << ' ' << ref.QLps;
    }

    // The deep end behaves as the walk defines it.
    for (std::size_t i = 0; i < deep.size(); i += 3) {
        const Input &a = deep[i], &b = deep[i + 1], &c = deep[i + 2];
        const Depth last = depthFast(a.target, a.b, a.n, a.I, a.m);
        EXPECT_TRUE(last.ok);
        EXPECT_EQ(last.h, gridDepth(999999));
        EXPECT_FALSE(depthFast(b.target, b.b, b.n, b.I, b.m).ok);
        EXPECT_FALSE(depthFast(c.target, c.b, c.n, c.I, c.m).ok);
    }
}

TEST(ConvertFlowUnits, CompletesTheTriplet)
{
    struct Case {
        double lps, m3s, m3h; // in
        double eLps, eM3s, eM3h;
    };
    const Case cases[] = {
        {36, 0, 0, 36, 0.036, 129.6}, {0, 0.036, 0, 36, 0.036, 129.6}, {0, 0, 129.6, 36, 0.036, 129.6},
        {0, 0, 0, 0, 0, 0},           {1, 5, 7, 1, 0.001, 3.6}, // L/s wins over the others
        {0, 5, 7.2, 2, 0.002, 7.2},                             // then m³/h
        {-10, 0, 0, -10, -0.01, -36},                           // signs pass through
    };
    for (const Case &c : cases) {
        double lps = c.lps, m3s = c.m3s, m3h = c.m3h;
        ConvertFlowUnits(lps, m3s, m3h);
        EXPECT_DOUBLE_EQ(lps, c.eLps);
        EXPECT_DOUBLE_EQ(m3s, c.eM3s);
        EXPECT_DOUBLE_EQ(m3h, c.eM3h);
    }
}

TEST(NumberText, RoundingOfReportedValues)
{
    EXPECT_EQ(RoundHalfUp(0.125, 2), 0.13);
    EXPECT_EQ(RoundHalfUp(-1.7, 0), -1);
    EXPECT_EQ(RoundHalfUp(2.5, 0), 3);
    EXPECT_EQ(FormatFixed(32.8, 2), u"32.80"_s);
    EXPECT_EQ(FormatFixed(0.5861, 3), u"0.586"_s);
}
