#pragma once
#include <QString>

namespace pluvenor {

// Bits of the formula type code, shared by the database and the user formula file.
namespace FormulaTypeBits {
constexpr int ResultQ = 0x01;
constexpr int ResultI = 0x02;
constexpr int UnitMask = 0x30;
constexpr int UnitLsha = 0x10;
constexpr int UnitMmMin = 0x20;
constexpr int UnitMmH = 0x30;
constexpr int Style1 = 0x100; // a1(1 + c·log P)/(t + b)^n
constexpr int Style2 = 0x200; // (a1 + a1c·log P)/(t + b)^n
constexpr int LogLg = 0x1000;
constexpr int LogLn = 0x2000;
} // namespace FormulaTypeBits

// One rainstorm-intensity formula, its coefficients held as text exactly as stored.
struct TFormulaObject {
    QString id;
    QString a1;  // A1 (167·A1 for q formulas), or "@" for a free-form formula
    QString c;   // C of style 1; the numerator of a free-form formula
    QString a1c; // A1C of style 2; the denominator of a free-form formula
    QString b;
    QString n;
    int Formula_Type = 0;
    QString A_Area;
    QString A_source;
    QString A_title;
    QString A_condition;
    QString A_显示公式; // display text
    QString A_计算公式; // calculation text (P and t still as letters)
};

// The five pieces of the formula panel: prefix, numerator, denominator, exponent, unit.
struct FormulaPanelTexts {
    QString left;
    QString top;
    QString bottom;
    QString exponent;
    QString right;
};

// Writes the display and calculation texts of the formula and returns the panel texts.
FormulaPanelTexts BuildFormulaTexts(TFormulaObject &formula);

} // namespace pluvenor
