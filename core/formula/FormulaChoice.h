#pragma once
#include "common/NumberText.h"

#include <QString>

namespace pluvenor {

// Pieces of the formula choice that need no program state; the operations that walk the
// city's formula list live in calc/StormCalcModel.

// True when every "|"-separated part of the condition holds for P and t. A part is an
// operator "P=", "P>", "P≥", "P<", "P≤" (or the same with T) followed by a decimal number;
// letter case is ignored. A part with no operator does not hold; an empty condition
// always holds. A number that cannot be read throws Error.
bool ConditionHolds(const QString &condition, double P, double t);

// The P of a per-P condition such as "P=5" or "P=5|T≥1|T≤180": the number of its "P="
// part (of a condition without one, the text from the third character on). Throws Error
// when it is not a decimal number.
double ConditionNumber(const QString &condition);

// True when every duration part ("T>180", "T≤1440") of the condition holds for t; its other
// parts are not looked at. A condition without one holds for every t.
bool DurationHolds(const QString &condition, double t);

// P and t written into a formula text: every "T"/"t" becomes t, then every "P"/"p" becomes
// P, in plain decimal notation (5, 0.5, 12.25; at most 15 significant digits).
QString SubstitutePT(const QString &text, double P, double t);

// Evaluates a coefficient expression in P and T ("11.9+8.5LGP"): upper-cased, "LN" → "*eg",
// "LG" → "*10g", P and T replaced by their values; the value is returned in the pattern
// "###0.#####". Evaluation errors are thrown.
QString EvaluateCoefficient(const QString &expression, double P, double t);

// A plain decimal number of a formula's data (a coefficient, a condition's number);
// throws Error with the program's message when the text is none.
double RequireDecimal(const QString &text);

// V1 + (V2 − V1)/(P2 − P1)·(P − P1) in the pattern "###0.#####".
QString LinearInterpolate(double P1, double P2, double P, double V1, double V2);

// Chinese numeral of a list position: 一 … 十, 十一, 二十, 二十一 … 九十九.
QString ChineseNumeral(int n);

// Fills the two intensities that are 0 from the first non-zero one, in the order q (L/s·ha),
// i (mm/min), i (mm/h).
void ConvertIntensityUnits(double &q, double &iMin, double &iH);

} // namespace pluvenor
