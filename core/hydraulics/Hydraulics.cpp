#include "hydraulics/Hydraulics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#if defined(_MSC_VER)
#define PLUVENOR_NOINLINE __declspec(noinline)
#else
#define PLUVENOR_NOINLINE __attribute__((noinline))
#endif

namespace pluvenor {

namespace {

// NaN stands for "this step raised an arithmetic error" inside this file; every step
// checks its result with finite() before it is stored.
constexpr double kFailed = std::numeric_limits<double>::quiet_NaN();

bool finite(double x)
{
    return std::isfinite(x);
}

// x^y by the rule of the published figures: a whole exponent is repeated multiplication
// (by squaring, so x² is exactly x·x); otherwise 0^y = 0 and a negative base fails.
double power(double x, double y)
{
    if (std::trunc(y) == y && std::fabs(y) <= 2147483647.0) {
        auto e = std::uint64_t(std::fabs(y));
        double base = x;
        double result = 1.0;
        while (e > 0) {
            while ((e & 1) == 0) {
                e >>= 1;
                base *= base;
            }
            --e;
            result *= base;
        }
        if (y < 0)
            return result == 0 ? kFailed : 1.0 / result;
        return result;
    }
    if (x == 0)
        return 0.0;
    if (x < 0 || std::isnan(x))
        return kFailed;
    return std::pow(x, y);
}

double divide(double a, double b)
{
    return b == 0 ? kFailed : a / b;
}

// The exponent of the hydraulic radius in Manning's formula, at full double precision.
constexpr double kTwoThirds = 2.0 / 3.0;

constexpr int kMaxDepthSteps = 1000000;
constexpr double kDepthStep = 0.001; // m

// The depth of step k of the search: whole millimetres, k / 1000 rounded once, so that a
// depth reads back as its millimetres ("0.956", never the "0.956000000000001" a running
// sum of 0.001 drifts to).
double depthOfStep(int k)
{
    return k / 1000.0;
}

} // namespace

void ConvertFlowUnits(double &qLps, double &qM3s, double &qM3h)
{
    if (qLps != 0) {
        qM3h = qLps * 3600 / 1000;
        qM3s = qLps / 1000;
    } else if (qM3h != 0) {
        qLps = qM3h * 1000 / 3600;
        qM3s = qM3h / 3600;
    } else if (qM3s != 0) {
        qLps = qM3s * 1000;
        qM3h = qM3s * 3600;
    }
}

// Manning, circular section partly full: the wetted arc spans the central angle 2α with
// cos α = 1 − 2·fill; A = d²(2α − sin 2α)/8, P = d·α.
bool PipeFlowAtFill(double D, double fill, double slopePermille, double n, double &A, double &P, double &R, double &v,
                    double &Q)
{
    const double d = D / 1000;
    double area, perimeter;
    if (fill == 1) {
        area = std::numbers::pi * power(d / 2, 2);
        perimeter = std::numbers::pi * d;
    } else {
        const double g = 1 - 2 * fill;
        const double alpha = (g >= -1 && g <= 1) ? std::acos(g) : kFailed;
        const double s = power(1 - power(g, 2), 0.5);
        area = power(d, 2) * (2 * alpha - 2 * s * g) / 8;
        perimeter = d * alpha;
    }
    if (!finite(area))
        return false;
    A = area;
    if (!finite(perimeter))
        return false;
    P = perimeter;
    const double radius = divide(area, perimeter);
    if (!finite(radius))
        return false;
    R = radius;
    const double velocity = divide(power(radius, kTwoThirds) * power(slopePermille / 1000, 0.5), n);
    if (!finite(velocity))
        return false;
    v = velocity;
    const double flow = area * velocity;
    if (!finite(flow))
        return false;
    Q = flow;
    return true;
}

namespace {

// Manning, trapezoidal section (m = 0: rectangular): A = (b + m·h)·h,
// χ = b + 2·√((m² + 1)·h·h), v = R^(2/3)·√I / n, with √I and m² + 1 computed by the
// caller (they do not change with the depth). One compiled body serves the formula, the
// reference walk and the fast search, so that all of them see bit-identical capacities.
PLUVENOR_NOINLINE bool ditchAtDepth(double b, double h, double n, double m, double rootI, double mSquaredPlus1,
                                    double &A, double &chi, double &R, double &v, double &Q)
{
    const double area = (b + m * h) * h;
    if (!finite(area))
        return false;
    A = area;
    const double perimeter = b + 2 * power(mSquaredPlus1 * h * h, 0.5);
    if (!finite(perimeter))
        return false;
    chi = perimeter;
    const double radius = divide(area, perimeter);
    if (!finite(radius))
        return false;
    R = radius;
    const double velocity = divide(power(radius, kTwoThirds) * rootI, n);
    if (!finite(velocity))
        return false;
    v = velocity;
    const double flow = area * velocity;
    if (!finite(flow))
        return false;
    Q = flow;
    return true;
}

// A failed √I or m² is a NaN or an infinity that fails the step using it, as if the
// power had been taken there.
double rootOf(double I)
{
    return power(I, 0.5);
}
double squarePlus1(double m)
{
    return power(m, 2) + 1;
}

} // namespace

bool DitchFlowAtDepth(double b, double h, double n, double I, double m, double &A, double &chi, double &R, double &v,
                      double &Q)
{
    return ditchAtDepth(b, h, n, m, rootOf(I), squarePlus1(m), A, chi, R, v, Q);
}

bool DitchDepthForFlowReference(double targetLps, double b, double n, double I, double m, double &h, double &v,
                                double &QLps)
{
    double lps = targetLps, target = 0, m3h = 0;
    ConvertFlowUnits(lps, target, m3h);
    if (std::isnan(target))
        return false; // the comparison with the target is an invalid operation

    double depth = 0;
    double flow = 0;
    int k = 0;
    h = 0;
    while (flow < target && k < kMaxDepthSteps) {
        ++k;
        depth = depthOfStep(k);
        double A, chi, R;
        DitchFlowAtDepth(b, depth, n, I, m, A, chi, R, v, flow);
    }
    if (k < kMaxDepthSteps) {
        h = depth;
        QLps = flow * 1000;
        return true;
    }
    h = 0;
    v = 0;
    QLps = 0;
    return false;
}

namespace {

// Inputs for which the capacity is a strictly increasing function of the grid step and
// never fails: every quantity of DitchFlowAtDepth stays a normal, finite double for
// 0.001 ≤ h ≤ 1000 m when b, n, I and a non-zero m lie in [1e-30, 1e30]. One grid step
// then raises the area by a factor of at least 1 + 1e-6, far above the rounding of the
// other factors, so the first step that reaches the target can be found by bisection.
bool searchable(double target, double b, double n, double I, double m)
{
    constexpr double lo = 1e-30, hi = 1e30;
    const auto inRange = [](double x) { return x >= lo && x <= hi; };
    return finite(target) && target > 0 && inRange(b) && inRange(n) && inRange(I) && (m == 0 || inRange(m));
}

// Continuous depth of the target flow, the start of the grid search: Newton's method on
// ln Q(h) = 5/3·ln A − 2/3·ln χ + ln(√I/n) in u = ln h, where dlnQ/du lies in (1, 10/3).
// It starts from the larger of the depths of a very wide (R = h) and a very deep
// (R = b/2) rectangular ditch, both below the true depth of a rectangular one, and needs
// two or three steps from there. Its accuracy only affects the speed of the search,
// never its result.
double estimateDepth(double target, double b, double n, double I, double m)
{
    const double wall = 2 * std::sqrt(1 + m * m);
    const double lnFlow = std::log(target) + std::log(n) - 0.5 * std::log(I); // ln(A·R^(2/3))
    const double lnB = std::log(b);
    const double uMin = std::log(kDepthStep / 2), uMax = std::log(2000.0);
    double u = std::max(0.6 * (lnFlow - lnB), lnFlow - lnB - 2.0 / 3.0 * (lnB - std::log(2.0)));
    u = std::clamp(std::isfinite(u) ? u : 0.0, uMin, uMax);
    for (int i = 0; i < 40; ++i) {
        const double depth = std::exp(u);
        const double area = (b + m * depth) * depth;
        const double perimeter = b + wall * depth;
        const double g = 5.0 / 3.0 * std::log(area) - 2.0 / 3.0 * std::log(perimeter) - lnFlow;
        const double slope = 5.0 / 3.0 * (b + 2 * m * depth) / (b + m * depth) - 2.0 / 3.0 * wall * depth / perimeter;
        const double step = g / slope;
        if (!finite(step))
            break;
        u = std::clamp(u - step, uMin, uMax);
        if (std::fabs(step) < 1e-5) // the next one would be about 1e-10: a tenth of a step at 1000 m
            break;
    }
    return std::exp(u);
}

} // namespace

bool DitchDepthForFlow(double targetLps, double b, double n, double I, double m, double &h, double &v, double &QLps)
{
    double lps = targetLps, target = 0, m3h = 0;
    ConvertFlowUnits(lps, target, m3h);
    if (!searchable(target, b, n, I, m))
        return DitchDepthForFlowReference(targetLps, b, n, I, m, h, v, QLps);

    const double rootI = rootOf(I), mSquaredPlus1 = squarePlus1(m);
    // Capacity and velocity at the last step found to reach the target.
    double reachedFlow = 0, reachedVelocity = 0;
    const auto reaches = [&](int k) {
        double A, chi, R, vk = 0, Qk = 0;
        ditchAtDepth(b, depthOfStep(k), n, m, rootI, mSquaredPlus1, A, chi, R, vk, Qk);
        if (Qk < target)
            return false;
        reachedFlow = Qk;
        reachedVelocity = vk;
        return true;
    };

    // Bracket the first step k that reaches the target, lo < k ≤ hi, by galloping away
    // from the estimate (rounded up: the first grid depth at or above it is the likely
    // answer); lo = 0 stands for "before the first step".
    const double estimate = std::ceil(estimateDepth(target, b, n, I, m) / kDepthStep);
    const int start = finite(estimate) ? int(std::clamp(estimate, 1.0, double(kMaxDepthSteps))) : 1;
    int lo, hi;
    double hiFlow = 0, hiVelocity = 0;
    if (reaches(start)) {
        hi = start;
        hiFlow = reachedFlow;
        hiVelocity = reachedVelocity;
        lo = start - 1;
        for (int gap = 1; lo >= 1 && reaches(lo); gap *= 2) {
            hi = lo;
            hiFlow = reachedFlow;
            hiVelocity = reachedVelocity;
            lo = std::max(0, hi - 2 * gap);
        }
    } else {
        lo = start;
        hi = start + 1;
        for (int gap = 1; hi <= kMaxDepthSteps && !reaches(hi); gap *= 2) {
            lo = hi;
            hi = lo + 2 * gap;
        }
        if (hi > kMaxDepthSteps) {
            hi = kMaxDepthSteps;
            if (lo >= hi || !reaches(hi))
                hi = kMaxDepthSteps + 1; // not reached within the grid
        }
        hiFlow = reachedFlow;
        hiVelocity = reachedVelocity;
    }
    while (hi - lo > 1 && hi <= kMaxDepthSteps) {
        const int mid = lo + (hi - lo) / 2;
        if (reaches(mid)) {
            hi = mid;
            hiFlow = reachedFlow;
            hiVelocity = reachedVelocity;
        } else {
            lo = mid;
        }
    }

    // The walk stops with its step count at hi; reaching the target only at the last
    // step counts as not reached.
    if (hi >= kMaxDepthSteps) {
        h = 0;
        v = 0;
        QLps = 0;
        return false;
    }
    h = depthOfStep(hi);
    v = hiVelocity;
    QLps = hiFlow * 1000;
    return true;
}

} // namespace pluvenor
