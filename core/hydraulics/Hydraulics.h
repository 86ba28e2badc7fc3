#pragma once

namespace pluvenor {

// The Manning formulas of the program: circular pipes partly or completely full and
// rectangular or trapezoidal open ditches. Units: pipe diameters in mm, pipe slopes in ‰,
// ditch slopes as a plain ratio (m/m), widths and depths in m, velocities in m/s, flows in
// m³/s unless a name says L/s.
//
// Powers follow one rule on which published results depend: whole exponents by repeated
// multiplication; for any other exponent 0^y = 0 and a negative base is an error. Every
// arithmetic error (division by zero, an invalid operation, an overflow) makes the result
// false; none of these functions throws. Outputs are written in the order they are listed
// and an output whose step fails keeps the value it had.

// Pipe of diameter D (mm) at the fill ratio `fill` (water depth / D, 1.0 = running full):
// wetted area A (m²), wetted perimeter P (m), hydraulic radius R (m), velocity v (m/s) and
// capacity Q (m³/s). A fill of 0 or outside 0..1, a diameter of 0, roughness 0 and a
// negative slope fail; slope 0 gives v = Q = 0.
bool PipeFlowAtFill(double D, double fill, double slopePermille, double n, double &A, double &P, double &R, double &v,
                    double &Q);

// Ditch of bottom width b (m) with water depth h (m), roughness n, slope I (ratio, not ‰)
// and side slope m (horizontal run per unit of height, 0 = rectangular): area A (m²),
// wetted perimeter chi (m), hydraulic radius R (m), velocity v (m/s), capacity Q (m³/s).
bool DitchFlowAtDepth(double b, double h, double n, double I, double m, double &A, double &chi, double &R, double &v,
                      double &Q);

// The water depth at which a ditch carries targetLps (L/s): the first depth on the 1 mm
// grid h = k / 1000 (whole millimetres, so the depth reads back without float noise)
// whose capacity reaches the target, with the velocity v (m/s) and the capacity QLps
// (L/s) there.
//  - targetLps ≤ 0: no step; h = 0, QLps = 0, result true, v untouched.
//  - not reached within 1 000 000 steps (1000 m): h = v = QLps = 0, result false.
//  - a depth whose capacity cannot be computed leaves v and the running capacity as they
//    were and the search goes on.
// Runs on every keystroke of the outdoor estimate, so it searches the grid instead of
// walking it; the result is exactly that of DitchDepthForFlowReference.
bool DitchDepthForFlow(double targetLps, double b, double n, double I, double m, double &h, double &v, double &QLps);

// The same search as a plain walk over the grid, one millimetre at a time. Kept as the
// definition the fast search is checked against.
bool DitchDepthForFlowReference(double targetLps, double b, double n, double I, double m, double &h, double &v,
                                double &QLps);

// Completes the flow triplet L/s, m³/s, m³/h from the one that is not 0, checked in the
// order L/s, m³/h, m³/s; all three 0 leaves them as they are. Callers set the two others
// to 0 before converting.
void ConvertFlowUnits(double &qLps, double &qM3s, double &qM3h);

} // namespace pluvenor
