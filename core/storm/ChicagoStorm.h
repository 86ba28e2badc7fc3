#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace pluvenor {

// An intensity formula of the form i = A/(t + b)^n, i in mm/min, t in minutes, A for one
// return period (A = A1(1 + C·lg P) already worked out).
struct ChicagoFormula {
    double A = 0;
    double b = 0;
    double n = 0;
};

// Duration T, block length Δt (both minutes) and the peak position r (the peak at r·T).
struct ChicagoInputs {
    double duration = 0;
    double step = 0;
    double peak = 0;
};

struct RainBlock {
    double start = 0;        // minutes from the start of the storm
    double intensityMmH = 0; // mean intensity of the block
    double cumulativeMm = 0; // depth from the start of the storm to the block's end
};

struct ChicagoStorm {
    std::vector<RainBlock> blocks;
    double totalMm = 0;
};

// Depth (mm) from the start of the storm to minute s (0 ≤ s ≤ T) on the exact Chicago
// cumulative curve: before the peak H(tb) = A·tb/(tb/r + b)^n counted back from the peak,
// after it H(ta) = A·ta/(ta/(1−r) + b)^n counted on from the peak.
double ChicagoCumulativeDepth(const ChicagoFormula &formula, const ChicagoInputs &inputs, double s);

// The blocks of Δt as differences of the cumulative curve on the grid k·Δt, so that their
// sum is A·T/(T + b)^n exactly. Throws Error when the formula gives no usable storm (b < 0,
// a depth that is not a positive finite number).
ChicagoStorm MakeChicagoStorm(const ChicagoFormula &formula, const ChicagoInputs &inputs);

// One line per block "start<TAB>mm/h<TAB>cumulative mm" (3 decimals), then "总雨量mm<TAB>total".
QString ChicagoStormText(const ChicagoStorm &storm, QChar separator = QChar(u'\t'));

// The storm as a CSV file for spreadsheets: UTF-8 with a byte-order mark (so that Excel
// reads the Chinese headings), a heading line, then the lines of ChicagoStormText.
QByteArray ChicagoStormCsv(const ChicagoStorm &storm);

// The boxes of the design storm as typed (the window's boxes, the command line's options).
struct ChicagoBoxTexts {
    QString P, duration, step, peak;
};
// The boxes as the design storm window and the SWMM export start them: P 3, T 180 min,
// Δt 5 min, r 0.4.
ChicagoBoxTexts ChicagoStartBoxes();

// Reads the four boxes; returns the error text of the first bad box ("出错：[降雨历时T]…"),
// empty when all are good. Durations 1…2880 min, a step that divides the duration into at
// most MaxChicagoBlocks blocks, 0 < r < 1, P > 0.
QString ReadChicagoBoxes(const ChicagoBoxTexts &texts, double &P, ChicagoInputs &inputs);
constexpr int MaxChicagoBlocks = 28800;

// Box labels, as the window's labels and the error texts write them.
QString ChicagoBoxLabelP();
QString ChicagoBoxLabelDuration();
QString ChicagoBoxLabelStep();
QString ChicagoBoxLabelPeak();

} // namespace pluvenor
