#pragma once
#include "checks/DesignChecks.h"

#include <QString>

namespace pluvenor {

// The outdoor estimate (mode 3) as the checks see it: one pipe running full, sized by the
// smallest catalogue diameter for its flow, or one open ditch at the depth found for it.
struct EstimateCheckInput {
    bool ditch = false;
    double flowLps = 0;     // the flow of one pipe or ditch
    double capacityLps = 0; // at the diameter or depth found
    double velocity = 0;    // m/s
    // Pipe: its material and the diameter found, at the slope of the estimate.
    TPipeMaterial material;
    double nominalD = 0;
    double slopePermille = 0;
    // Ditch: bottom width and water depth (m); the estimate has no lining or total depth,
    // so the ditch counts as concrete and its freeboard is not checked.
    double ditchWidth = 0, ditchDepth = 0;
};

CheckFindings CheckEstimate(const EstimateCheckInput &input);

// The lines the estimate's report ends with: a heading, then one line per finding, or
// "通过" when there is none.
QString EstimateCheckReport(const EstimateCheckInput &input);

} // namespace pluvenor
