#pragma once
#include <QDateTime>
#include <QString>
#include <vector>

namespace pluvenor::swmm {

// A drainage line as EPA SWMM 5 reads it, in the units of an input file with FLOW_UNITS LPS:
// elevations, depths and lengths m, areas ha, widths m, flows L/s, intensities mm/h,
// depression storages mm, infiltration rates mm/h. Names are the program's own (manhole and
// segment numbers, any characters); the writer turns them into SWMM ids.

struct Junction {
    QString name;
    double invert = 0; // the lowest pipe invert at the manhole
    double ground = 0; // the manhole's ground (rim) elevation: max depth = ground − invert
};

// The line's end: a free outfall (no backwater from the receiving water). SWMM lets one
// link only reach an outfall.
struct Outfall {
    QString name;
    double invert = 0;
    QString manhole; // the outlet manhole it stands for, where several share one; empty: name
};

enum class Section {
    Circular,    // size = inner diameter
    RectOpen,    // size = full depth, width = bottom width
    Trapezoidal, // size = full depth, width = bottom width, sideSlope = horizontal : vertical
};

struct Conduit {
    QString name, from, to; // from and to: names of junctions or the outfall
    double length = 0;
    double roughness = 0.013; // Manning n
    double inletInvert = 0;   // elevation of the conduit's invert at each end (LINK_OFFSETS ELEVATION)
    double outletInvert = 0;
    Section section = Section::Circular;
    double size = 0;
    double width = 0;
    double sideSlope = 0;
};

// The area draining to one manhole (one per segment: its own area, to its start manhole).
struct Subcatchment {
    QString name;
    QString outlet;       // junction name
    double area = 0;      // ha
    double runoff = 0.9;  // runoff coefficient ψ of the rational method
    double overland = 50; // overland flow length m: width = area / overland length
};

// What the rational method's ψ does not say, editable; the defaults are the usual values of
// urban SWMM models. The impervious share follows from ψ with the coefficients of GB 50014
// (roofs, asphalt and concrete 0.85–0.95, green land 0.10–0.20): ψ = ψi·I + ψp·(1 − I).
struct SurfaceDefaults {
    double runoffImpervious = 0.90; // ψ of a fully impervious surface
    double runoffPervious = 0.15;   // ψ of a fully pervious surface
    double slopePercent = 0.5;
    double nImpervious = 0.013;
    double nPervious = 0.15;
    double storageImpervious = 2.0; // mm
    double storagePervious = 5.0;   // mm
    double percentZeroStorage = 25;
    // Horton infiltration of the pervious part
    double hortonMaxRate = 76.2; // mm/h
    double hortonMinRate = 12.7; // mm/h
    double hortonDecay = 4.0;    // 1/h
    double hortonDryTime = 7.0;  // days
};

// The design storm as blocks of equal length, each with its mean intensity.
struct Rain {
    int stepMinutes = 5;
    std::vector<double> intensities; // mm/h, block k from k·step to (k+1)·step minutes
};

// A constant inflow at a junction (the additional flow of a segment).
struct Inflow {
    QString node;
    double flow = 0; // L/s
};

struct Model {
    QString title;
    std::vector<Junction> junctions;
    std::vector<Outfall> outfalls; // one per outlet of the line (a branched line may have several)
    std::vector<Conduit> conduits;
    std::vector<Subcatchment> subcatchments;
    std::vector<Inflow> inflows;
    Rain rain;
    SurfaceDefaults surface;
    QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(0, 0)); // the storm begins here
    int minutesAfterStorm = 60;
};

// ψ → the impervious percentage of a subcatchment, 0 … 100.
double ImperviousPercent(double runoff, const SurfaceDefaults &surface);

// Depth of the storm in mm: the sum of intensity × block length.
double RainDepth(const Rain &rain);

// The input file's text. Throws Error (Chinese message) for a model SWMM would refuse: no
// conduit or no outfall, an outfall reached by other than one conduit, a conduit between
// unknown nodes, a ground at or below its invert, a
// length, size, roughness or area that is not positive, names given twice, no rain.
QString WriteInput(const Model &model);

// WriteInput saved whole (UTF-8, written beside and renamed over the target, so that a
// failure leaves the old file); Error when it cannot be written.
void SaveInput(const Model &model, const QString &path);

} // namespace pluvenor::swmm
