#pragma once
#include "engine/StormEngine.h"
#include "hydraulics/PipeCatalogue.h"
#include "network/NetworkTable.h"

#include <QString>
#include <optional>

namespace pluvenor {

// What the network calculation needs from the main window in mode 4: the calculation
// record, the default-slope box and each segment's intensity. StormCalcModelNetworkDriver
// implements it over the main window's model, so every row's intensity comes from the
// calculation engine with the window's place and formula choice; tests may script it.
class NetworkDriver {
public:
    virtual ~NetworkDriver() = default;

    // The program-wide calculation record (AllData). The network writes the row's fields
    // and its sizing into it.
    virtual TAllData &record() = 0;

    // The text of the default-slope box (EditHengGuanPoDu), read as it stands.
    virtual QString defaultSlopeText() const = 0;

    // The ground collection time t1 (min) as the driver reads it from its box; false with
    // the driver's balloon shown when the box holds no valid number.
    virtual bool readT1(double &t1Minutes) = 0;

    struct SegmentIntensity {
        // The intensity and the rain flow of the segment were computed.
        bool computed = false;
        // When not computed: what went wrong, which the network shows in its "错误" box
        // after the segment's name, or empty when the driver has already told the user
        // (the balloon at its box).
        QString message;
        double intensityLsha = 0;                // q, L/(s·ha)
        double rainFlowLps = 0, rainFlowM3s = 0; // ψ·q·F of the segment's own and transferred area
        // Set when the intensity depends on P and t alone and the rain flow is
        // RainFlowLps(1, ψ, this q, F): the run then reuses the intensity for every segment
        // of the same P and t (a branched line has many sources at t1).
        std::optional<double> flowIntensityLsha;
        // When computed: the formula, P and place this row's intensity came from.
        SegmentBasis basis;
    };
    // The intensity and rain flow of a segment with these values.
    virtual SegmentIntensity intensityFor(const SegmentValues &segment) = 0;

    // The main window's settings the calculation depends on, kept with the table's record.
    virtual NetworkCalcSettings calcSettings() { return {}; }

    // The pipe material of that name (catalogue and user pipe file); throws pluvenor::Error.
    virtual TPipeMaterial loadPipeMaterial(const QString &name) = 0;
};

enum class NetworkCalcResult {
    Empty,   // empty table: nothing done, nothing shown
    Done,    // every row calculated
    Stopped, // stopped at a row; the message has been shown
};

// 初算 (CalcPass::Initial: slopes kept, the smallest pipe / the ditch depth found) or 复算
// (CalcPass::Repeat: slopes, diameters and depths kept); the record keeps the pass as
// A_是复算. Rows are calculated in order from the
// texts as they stand, so every step uses the rounded texts of the steps before it.
// A stop (one of the four stop messages, a row the driver computed nothing for or whose
// intensity or design flow is not positive, a cell that is no number or not a valid input
// (IsNetworkInputValue), a length of 0 or a slope out of range (IsSlopeInRange), a given
// start invert on a segment that is no source, an arithmetic failure) shows its message through ui with the
// caption "错误"; rows above keep their new results, the failing row what was written so
// far, rows below their former texts. The totals and the table's listener are updated in
// every case.
NetworkCalcResult CalcDetailNetwork(NetworkTable &table, NetworkDriver &driver, NetworkUserInterface &ui,
                                    CalcPass pass);

// The nominal diameter of a pipe cell that 复算 keeps: the text after the material's own
// prefix ("Φ300", "DN.300"), a bare number, or, for a cell written under another prefix of
// two characters ("dn300" of an older file), the text from the third character on.
std::optional<double> NominalDiameterOfCell(const QString &text, const QString &prefix);

// The stop messages of a row (segment number of the row in place of %1). Every other stop
// at a row reads "出错：管段"1-2"：" followed by what is wrong.
QString PipeDiameterMissingMessage(const QString &segment); // 复算, pipe without diameter
QString DitchDepthMissingMessage(const QString &segment);   // 复算, ditch without depth
QString PipeOverflowMessage(const QString &segment);        // no diameter carries the flow
QString DitchTooDeepMessage(const QString &segment);        // no depth up to 1000 m
// 复算 of a pipe whose size the material does not list (after "出错：管段"1-2"：").
QString NotListedSizeText(const QString &material, const QString &size);

} // namespace pluvenor
