#pragma once
// Chief header of the formula engine.
#include "formula/TFormula.h"
#include "formula/TFormulaObject.h"
