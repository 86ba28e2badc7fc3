#pragma once
#include "common/UserInterface.h"
#include "engine/RoofEstimateReport.h"
#include "engine/TAllData.h"
#include "formula/TFormulaObject.h"

#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pluvenor {

class FormulaDatabase;
class PipeCatalogue;

constexpr int ModeRoofSingle = 1; // 屋面单斗重力流
constexpr int ModeRoofMulti = 2;  // 屋面多斗重力流
constexpr int ModeEstimate = 3;   // 室外估算
constexpr int ModeNetwork = 4;    // 室外详算

// 初算 sizes a conduit for its flow (the smallest diameter, the depth that carries it); 复算
// keeps the diameter or depth it is given and finds what it carries.
enum class CalcPass { Initial, Repeat };

// The texts a box starts with when the window opens (F, the side slope and the ditch
// roughness have no mode default), and the texts a mode puts into its boxes when chosen.
QList<QPair<Box, QString>> InitialBoxTexts();
QList<QPair<Box, QString>> ModeBoxTexts(int mode);

// The number a box text stands for; NaN when the text is none a number box takes (a sign,
// an exponent, a blank: "-100" must not become a negative area).
double BoxNumber(const QString &text);

// The label that names a box in its message ("[汇水面积F]"); the rainfall-duration and slope
// boxes are named by their caption in the mode (and for the slope, the material).
QString BoxLabel(Box box, int mode, const QString &material);

// The formulas a calculation may use.
struct FormulaSelection {
    // The place's formulas in the order of its formula list (database formulas, then the
    // user's); the automatic choice picks among them. Not owned.
    const std::vector<std::unique_ptr<TFormulaObject>> *cityFormulas = nullptr;
    // The formula picked in the list where no automatic choice applies; null: none.
    const TFormulaObject *picked = nullptr;
    // 总公式优先: the picked formula even where the city has an automatic choice.
    bool mainFormulaOnly = false;
};

// One segment of the sewer line (mode 4): the values its row gives.
struct SegmentValues {
    double returnPeriod = 0; // P, years
    double duration = 0;     // t, the concentration time, min
    double areaM2 = 0;       // own and transferred catchment, m²
    double runoff = 0;       // ψ, the mean runoff coefficient
};

// The conduit of a sewer-line segment to size after its flow.
struct SegmentConduit {
    QString material; // a pipe material of the catalogue, or RectDitch / TrapezoidDitch
    double slopePermille = 0;
    double extraFlowLps = 0; // an additional flow carried beside the rain
    bool byInner = true;
    double nominalDiameter = 0;                                    // 复算 of a pipe: the diameter kept (mm)
    double ditchWidth = 0, ditchRoughness = 0, ditchSideSlope = 0; // m, n, m
    double ditchDepth = 0;                                         // 复算 of a ditch: the depth kept (m)
};

struct ConduitSizing {
    // 初算: a diameter (a depth up to 1000 m) carries the flow. 复算: the kept diameter is
    // one of the material's and what it carries is computed (capacityLps may be less than
    // the flow).
    bool carries = false;
    double nominalDiameter = 0, usedDiameter = 0; // mm
    QString prefix;
    double ditchDepth = 0;  // m
    double velocity = 0;    // m/s
    double capacityLps = 0; // L/s
};

struct StormInputs {
    int mode = ModeRoofSingle;
    CalcPass pass = CalcPass::Initial;
    // The place the boxes name exactly; while one is empty (the user is typing a name)
    // nothing is calculated.
    QString province, city;
    FormulaSelection formulas;
    // The numbers of the boxes (BoxNumber of their texts). Mode 4 reads only the boxes of
    // t1 and the default slope; P, t, F and ψ come from `segment`.
    std::array<double, BoxCount> boxes{};
    double &box(Box b) { return boxes[size_t(b)]; }
    double box(Box b) const { return boxes[size_t(b)]; }
    QString material; // modes 1–3: the selected material or ditch
    bool byInner = true;
    SegmentValues segment; // mode 4
    // Mode 4: the segment's conduit, sized for the design flow when given.
    std::optional<SegmentConduit> conduit;
    // The record the last calculation left: what this one does not compute stays as it was.
    TAllData previous;
    // Measures report text for its column padding.
    TextWidthFunction textWidth = [](const QString &s) { return int(s.size()) * 12; };
};

enum class StormOutcome {
    Ok,
    NotCalculated, // no place, or no formula picked in the list: nothing to show
    InputError,    // a box holds no valid number: `box` and its balloon text in `message`
    NoFormula,     // the automatic choice has no formula for this P and t ("没有对应的公式")
    CalcError,     // the calculation failed: `message` without "出错："
};

// How the intensity came about.
enum class FormulaKind {
    Listed,    // a formula of the place's list as it stands
    Derived,   // a listed formula with its interval variables evaluated, or interpolated
    Tabulated, // read from the city's intensity table; no formula computed it
};

struct UsedFormula {
    FormulaKind kind = FormulaKind::Listed;
    // The formula's record with its display and calculation texts (for Tabulated the first
    // formula of the list, which names the source and area of the table).
    TFormulaObject formula;
    int listIndex = -1; // the formula's place in the place's list; -1 for a derived one
    double returnPeriod = 0;
    QString province, city;
};

struct StormResult {
    StormOutcome outcome = StormOutcome::NotCalculated;
    Box box = Box::RepeatYear; // InputError
    QString message;           // InputError: the balloon text; CalcError: what failed

    // The calculation record: inputs read and results computed (the sizing of modes 1–3:
    // riser, outlet or estimate pipe, suspended pipe, ditch), the rest as `previous`.
    TAllData record;
    QString report; // the step-by-step report (CalcProcessText), as far as it got

    double intensityLsha = 0, intensityMmMin = 0, intensityMmH = 0;
    double designFlowLps = 0; // ψ·q·F (k·ψ·q·F in the roof modes), all pipes together
    // The q the design flow is worked out from: the intensity, or the tabulated one to three
    // decimals. designFlowLps == RainFlowLps(k, ψ, flowIntensityLsha, F) to the last bit.
    double flowIntensityLsha = 0;
    std::optional<UsedFormula> formula;
    std::optional<FormulaPanelTexts> panelTexts; // the fraction of the formula panel
    // The formula list: the automatic choice selects the formula it chose (chosenIndex), or
    // renames its last item ("直接查表", "插值法公式 P=3", "没有对应的公式") and selects it.
    int chosenIndex = -1;
    QString lastItemText; // null: the list stays
    QString plainCaption; // the panel's caption in place of the fraction; null: the fraction

    std::optional<ConduitSizing> conduit; // mode 4 with a conduit given
};

// The storm calculation of the main window's modes and of one sewer-line segment: picks the
// formula (the automatic choice or the one given), computes the intensity and the design
// flow, sizes what the mode sizes and writes the report. It reads the database and the
// catalogue it is given and nothing else.
StormResult CalculateStorm(const StormInputs &inputs, FormulaDatabase &db, const PipeCatalogue &catalogue);

// The rain flow k·ψ·q·F/10000 (L/s) of an intensity q (L/s·ha) on F (m²), evaluated in
// this order: a flow worked out again from q is the engine's to the last bit.
inline double RainFlowLps(double k, double runoff, double intensityLsha, double areaM2)
{
    return k * runoff * intensityLsha * areaM2 / 10000;
}

// A segment's pipe or ditch for a design flow (L/s): 初算 finds the smallest diameter or the
// depth, 复算 what the kept one carries. Throws Error when the hydraulics overflow or a
// material has no diameters.
ConduitSizing SizeConduit(const SegmentConduit &conduit, double designFlowLps, CalcPass pass,
                          const PipeCatalogue &catalogue);

} // namespace pluvenor
