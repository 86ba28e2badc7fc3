// The calculation book of a long sewer line: building the package of 1000 segments in
// memory (fill and deflate) and writing it to disk as "输出结果" does, without opening it.
// Goal: under 0.5 s for 1000 segments; a line with elevation columns in time proportional
// to its segments.

#include "book/CalcBook.h"
#include "common/NumberText.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// A calculated line: pipe rows with every column filled, every tenth row a ditch.
CalcBookData Line(int segments)
{
    CalcBookData d;
    d.province = u"广东"_s;
    d.city = u"广州中心城区"_s;
    d.formulaText = u"q=3618.427×(1+0.438lgP)/(t+11.259)^0.750"_s;
    d.returnPeriods = u"3"_s;
    d.defaultMaterial = u"HDPE双壁波纹管"_s;
    double area = 0;
    for (int i = 1; i <= segments; ++i) {
        const bool ditch = i % 10 == 0;
        const double own = 0.05 + 0.001 * (i % 7);
        d.rows << QStringList{u"%1-%2"_s.arg(i).arg(i + 1),
                              FormatFixed(30 + i % 13, 2),
                              FormatFixed(own, 4),
                              FormatFixed(area, 4),
                              FormatFixed(3, 1),
                              FormatFixed(10 + 0.3 * i, 3),
                              FormatFixed(0.5, 3),
                              FormatFixed(300 - 0.01 * i, 2),
                              FormatFixed(0.65, 3),
                              FormatFixed(0.65, 3),
                              FormatFixed(190.5, 2),
                              FormatFixed(0, 2),
                              FormatFixed(12.5 * i, 2),
                              ditch ? u"矩形明沟 n=0.013"_s : u"HDPE双壁波纹管"_s,
                              ditch ? u"0.8"_s : u"dn400"_s,
                              ditch ? u"0.8×0.6"_s : u"400"_s,
                              FormatFixed(3, 1),
                              FormatFixed(1.02, 2),
                              FormatFixed(12.6 * i, 3),
                              FormatFixed(0.09, 3)};
        area += own;
    }
    return d;
}

void BM_BuildCalcBook(benchmark::State &state)
{
    const CalcBookData data = Line(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray book = BuildCalcBook(data);
        bytes = book.size();
        benchmark::DoNotOptimize(book.constData());
    }
    state.counters["book_bytes"] = double(bytes);
}
BENCHMARK(BM_BuildCalcBook)->Arg(2)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WriteCalcBook(benchmark::State &state)
{
    const CalcBookData data = Line(int(state.range(0)));
    QTemporaryDir folder;
    const QString target = folder.path() + u"/book.xlsx"_s;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target); // a new book each round: nothing goes to the user's trash
        state.ResumeTiming();
        WriteCalcBook(target, data);
    }
}
BENCHMARK(BM_WriteCalcBook)->Arg(1000)->Unit(benchmark::kMillisecond);

// A branched line with elevations: manholes, ground, inverts, depths and drops after U.
CalcBookData LineWithElevations(int segments)
{
    CalcBookData d = Line(segments);
    const QStringList headings
        = {u"起点井号"_s,        u"终点井号"_s,  u"起点地面标高m"_s, u"终点地面标高m"_s, u"起点管内底标高m"_s,
           u"终点管内底标高m"_s, u"起点埋深m"_s, u"终点埋深m"_s,     u"跌水m"_s};
    for (int k = 0; k < headings.size(); ++k)
        d.extraColumns.push_back({headings[k], 20 + k});
    for (int i = 0; i < segments; ++i) {
        QStringList &row = d.rows[i];
        const double invert = 100 - 0.09 * i;
        row << u"Y%1"_s.arg(i + 1) << u"Y%1"_s.arg(i + 2) << FormatFixed(102.5, 3) << FormatFixed(102.5, 3)
            << FormatFixed(invert, 3) << FormatFixed(invert - 0.09, 3) << FormatFixed(2.5 + 0.09 * i, 3)
            << FormatFixed(2.59 + 0.09 * i, 3) << (i % 50 == 49 ? u"1.200 跌水井"_s : QString());
    }
    return d;
}

// The book of a line with elevation columns grows with its rows, not with their square.
void BM_BuildCalcBookWithElevations(benchmark::State &state)
{
    const CalcBookData data = LineWithElevations(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray book = BuildCalcBook(data);
        benchmark::DoNotOptimize(book.constData());
    }
}
BENCHMARK(BM_BuildCalcBookWithElevations)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
