#pragma once
#include "formula/TFormulaObject.h"
#include "storm/ChicagoStorm.h"

#include <QString>
#include <functional>
#include <optional>

namespace pluvenor {

class StormCalcModel;

// The intensity of one return period P and duration t as the main window's calculation
// gets it: the formula the city's automatic choice picks for P and t (interpolated,
// chosen by its conditions, or read from the city's intensity table), else the formula
// selected in the list.
struct StormIntensityPoint {
    bool computed = false;
    double q = 0;           // L/s·ha
    double iMin = 0;        // mm/min
    double iH = 0;          // mm/h
    bool tabulated = false; // read from the city's intensity table, no formula
    // The formula used, its coefficients as evaluated for P and t.
    std::optional<TFormulaObject> formula;
    QString formulaText; // the display text, or the table's name when tabulated
    QString source;
    QString message;        // why nothing was computed
    bool noFormula = false; // nothing computed because no formula of the place covers P and t
};

using StormIntensityFunction = std::function<StormIntensityPoint(double P, double t)>;

// Runs the calculation engine for P and t with the place, formula list and "only the main
// formula" option of `model` as they stand; the model itself is not changed. The model must
// stay alive while the function is used.
StormIntensityFunction ModelStormIntensity(StormCalcModel &model);

// The Chicago formula i = A/(t + b)^n (mm/min) of the formula used at t = T: b and n as
// the formula holds them for that P, A = i(T)·(T + b)^n with i(T) the program's own
// intensity in mm/min (q-type formulas through its q↔i factor). Only formulas of that
// form qualify — A1(1 + C·lg P)/(t + b)^n and (A1 + C·lg P)/(t + b)^n, lg or ln; a
// free-form formula or a tabulated intensity throws Error saying so.
ChicagoFormula ChicagoFormulaOf(const StormIntensityPoint &atT, double T);

// The Chicago design storm of `model`'s place and formula choice for P: the intensity at
// t = T, its formula as A/(t + b)^n and the storm. Throws Error as ChicagoFormulaOf does.
struct ModelChicagoStorm {
    StormIntensityPoint atT;
    ChicagoFormula formula;
    ChicagoStorm storm;
};
ModelChicagoStorm ChicagoStormOfModel(StormCalcModel &model, double P, const ChicagoInputs &inputs);

// The titles of the IDF curves and of the hyetograph.
QString IdfTitle(const QString &province, const QString &city);
QString ChicagoTitle(const QString &province, const QString &city, double P, double T);

// What the design storm window says it works from: the place and the selected formula, or
// that the city's formula is chosen by P and t.
QString StormBasisText(StormCalcModel &model);

// The caption of the hyetograph: the formula used with its source, A, b and n, the boxes and
// the total depth.
QString ChicagoCaption(const StormIntensityPoint &atT, const ChicagoFormula &formula, double P,
                       const ChicagoInputs &inputs, const ChicagoStorm &storm);

} // namespace pluvenor
