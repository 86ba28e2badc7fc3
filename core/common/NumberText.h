#pragma once
#include <QString>
#include <optional>

namespace pluvenor {

// The general number form of every %g in the program's texts: the shortest decimal text
// of at most 15 significant digits, no trailing zeros or point, "." as decimal point;
// fixed notation when |x| >= 0.00001 and the integer part has at most 15 digits,
// otherwise scientific ("1.5E-7", "1E20").
QString GeneralNumberText(double x);

// The same digits as GeneralNumberText, always in fixed notation (no "E"): numbers put into
// formula texts, where an exponent would not read back.
QString PlainDecimalText(double x);

// Coefficient results, pattern "###0.#####": no grouping, at most five decimals rounded
// half away from zero on the 15-digit decimal value, trailing zeros dropped.
QString FormatCoefficient(double x);

// x with at most (or, keepTrailingZeros, exactly) `decimals` decimals, rounded half away
// from zero on its 15-digit decimal value: Format("%.2f") of the program's texts.
QString FormatDecimals(double x, int decimals, bool keepTrailingZeros);

// Rounds half up on x·10^d as a double (negative numbers are cut towards zero:
// -1.7 with d = 0 gives -1), the rounding of every value shown in a report.
double RoundHalfUp(double x, int d);

// RoundHalfUp(x, d) written with exactly d decimals and at least one digit before the
// point ("32.80").
QString FormatFixed(double x, int d);

// The number FormatFixed(x, d) reads back as (ParseDecimal of its text), without writing
// the text: what a cell holds after the calculation wrote x into it.
double FixedValue(double x, int d);

// A decimal number typed by the user: optional sign, digits with an optional "." and an
// optional exponent; surrounding blanks allowed. Empty text, a lone ".", a comma,
// "inf" or "nan" are not numbers.
std::optional<double> ParseDecimal(const QString &text);

} // namespace pluvenor
