// The ditch depth search runs on every keystroke of the outdoor estimate with a ditch.
// This compares the grid search with the 1 mm walk it must equal, on the worked examples
// and on 10 m³/s in a 2 m wide ditch, and prints the median time per call of each and
// their ratio. Goal: the search under 50 µs, and at least 100 times faster than the walk
// on the large flow.

#include "hydraulics/Hydraulics.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct DitchCase {
    const char *name;
    double targetLps, b, n, I, m;
};

// The worked examples (43 and 39 steps) and a large flow (about 1.3 m of depth).
const std::vector<DitchCase> kCases = {
    {"10Lps_b0.4_rect", 10, 0.4, 0.013, 0.005, 0},
    {"10Lps_b0.4_m2", 10, 0.4, 0.013, 0.005, 2.0},
    {"10m3s_b2_rect", 10000, 2.0, 0.013, 0.005, 0},
};

using Search = bool (*)(double, double, double, double, double, double &, double &, double &);

void runCase(benchmark::State &state, Search search, const DitchCase &c)
{
    for (auto _ : state) {
        double h = 0, v = 0, q = 0;
        bool ok = search(c.targetLps, c.b, c.n, c.I, c.m, h, v, q);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(q);
    }
}

void runAll(benchmark::State &state, Search search)
{
    for (auto _ : state) {
        for (const DitchCase &c : kCases) {
            double h = 0, v = 0, q = 0;
            bool ok = search(c.targetLps, c.b, c.n, c.I, c.m, h, v, q);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(h);
            benchmark::DoNotOptimize(v);
            benchmark::DoNotOptimize(q);
        }
    }
}

// Keeps the medians (µs of CPU time per call: the machine may be shared, and waiting for
// a core is not the search's time) while the console shows the usual table.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // The first grid search builds its table of depths once; keep that out of the timing.
    {
        double h, v, q;
        pluvenor::DitchDepthForFlow(10, 0.4, 0.013, 0.005, 0, h, v, q);
    }

    const auto add = [](const std::string &name, auto &&fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    };
    for (const DitchCase &c : kCases) {
        add(std::string("fast/") + c.name, [&c](benchmark::State &s) { runCase(s, &pluvenor::DitchDepthForFlow, c); });
        add(std::string("reference/") + c.name,
            [&c](benchmark::State &s) { runCase(s, &pluvenor::DitchDepthForFlowReference, c); });
    }
    add("fast/all_cases", [](benchmark::State &s) { runAll(s, &pluvenor::DitchDepthForFlow); });
    add("reference/all_cases", [](benchmark::State &s) { runAll(s, &pluvenor::DitchDepthForFlowReference); });

    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // One line per input: medians and the ratio, then the verdict on the goal.
    std::printf("\n%-20s %14s %14s %10s\n", "input", "fast µs cpu", "reference µs", "ratio");
    bool met = true;
    std::vector<std::string> inputs;
    for (const DitchCase &c : kCases)
        inputs.emplace_back(c.name);
    inputs.emplace_back("all_cases");
    for (const std::string &input : inputs) {
        const auto fast = reporter.medians.find("fast/" + input);
        const auto ref = reporter.medians.find("reference/" + input);
        if (fast == reporter.medians.end() || ref == reporter.medians.end())
            continue; // filtered out on the command line
        const double ratio = ref->second / fast->second;
        std::printf("%-20s %14.4f %14.4f %9.1fx\n", input.c_str(), fast->second, ref->second, ratio);
        met = met && fast->second < 50;
        // The walk takes 43 and 39 steps on the worked examples, too few for a 100-fold
        // gain; the large flow is where the search matters.
        if (input == "10m3s_b2_rect")
            met = met && ratio >= 100;
    }
    std::printf("goal (fast median < 50 µs on every input, >= 100x on 10 m3/s): %s\n", met ? "met" : "NOT met");
    return 0;
}
