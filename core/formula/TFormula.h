#pragma once
#include <QString>

namespace pluvenor {

// The expression evaluator every intensity passes through: numbers, the constants
// "∏" (3.1415926) and "e" (2.71828), the two-operand operators + - * / ^ g (a g b is the
// logarithm of b to the base a) and brackets; a sign only at the very start. It holds no
// state between calls. Errors are thrown as pluvenor::Error with the program's message.
class TFormula {
public:
    TFormula();
    double Calc(const QString &AFormulaStr) const;
};

} // namespace pluvenor
